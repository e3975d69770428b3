# Writes OUTPUT, the browser test's page, from TEMPLATE with each @NAME@ filled in from the
# program's own sources, so that what the two panels share stands once: IDC_* the control ids
# (CONTROL_IDS), TEXT_IDC_* each control's caption in the panel's template (PANEL_RC), the
# shared texts (PANEL_TEXTS), the whole-number constants of the settings' ranges and the
# fields' limits by their names in C++ (NUMBERS, a ;-list of headers), and
# BALL_COUNT_OPTIONS the list's options. A name found in none of them stops the build. Run
# with cmake -P.

# Sets NAME_REGEX's replacement as a variable whose value is VALUE_REGEX's, for each match of
# PATTERN in TEXT; values go into HTML, as text and as attribute values.
function(define_each text pattern name_regex value_regex)
    # A semicolon would split CMake's list of matches: carried as a unit separator meanwhile.
    string(ASCII 31 unit)
    string(REPLACE ";" "${unit}" text "${text}")
    string(REGEX MATCHALL "${pattern}" found "${text}")
    foreach(line IN LISTS found)
        string(REGEX REPLACE "${pattern}" "${name_regex}" name "${line}")
        string(REGEX REPLACE "${pattern}" "${value_regex}" value "${line}")
        string(REPLACE "&" "&amp;" value "${value}")
        string(REPLACE "<" "&lt;" value "${value}")
        string(REPLACE "\"" "&quot;" value "${value}")
        string(REPLACE "${unit}" "&#59;" value "${value}")
        set(${name} "${value}" PARENT_SCOPE)
    endforeach()
endfunction()

file(READ "${CONTROL_IDS}" ids)
define_each("${ids}" "#define (IDC_[A-Z0-9_]+) ([0-9]+)" "\\1" "\\2")
file(READ "${PANEL_TEXTS}" texts)
define_each("${texts}" "#define ([A-Z0-9_]+) \"([^\"]*)\"" "\\1" "\\2")
file(READ "${PANEL_RC}" rc)
define_each("${rc}" "CONTROL \"([^\"]*)\", (IDC_[A-Z0-9_]+)" "TEXT_\\2" "\\1")

foreach(header IN LISTS NUMBERS)
    file(READ "${header}" numbers)
    define_each("${numbers}" "constexpr int[a-z0-9_]* ([a-z_]+) = ([0-9]+)" "\\1" "\\2")
endforeach()
foreach(balls RANGE ${fewest_initial_balls} ${most_initial_balls})
    list(APPEND options "<option>${balls}</option>")
endforeach()
list(JOIN options "\n          " BALL_COUNT_OPTIONS)

file(READ "${TEMPLATE}" page)
string(REGEX MATCHALL "@[A-Za-z0-9_]+@" names "${page}")
foreach(placeholder IN LISTS names)
    string(REPLACE "@" "" name "${placeholder}")
    if(NOT DEFINED ${name})
        message(FATAL_ERROR "${TEMPLATE}: ${name} is in none of the program's resources")
    endif()
endforeach()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
