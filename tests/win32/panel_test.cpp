// The real control panel: placement, states, rules, fonts, tooltips, links, info box, closing.
#include "engine/game_state.h"
#include "panel/panel_fonts_win32.h"
#include "panel/panel_layout.h"
#include "panel/panel_win32.h"
#include "resources/ambient_win32.h"
#include "resources/control_ids.h"
#include "resources/web_addresses.h"
#include "tests/support/browser_log_win32.h"
#include "tests/win32/panel_on_screen_win32.h"
#include "tests/win32/program_under_test_win32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

// GetDialogBaseUnits packs the horizontal base into the low word and the vertical base into the
// high word. They come back as x and y, which on_screen_x and on_screen_y use to retrace the
// dialog manager's rounding.
DialogBaseUnits platform_base() {
    const LONG units = GetDialogBaseUnits();
    return {LOWORD(units), HIWORD(units)};
}

// Layout units to pixels to dialog units, and back to pixels as the dialog manager does.
// A layout unit is 22/10000 of the board width, here in exact integers; on these screens no
// length falls on a whole pixel, so truncating the exact quotient is the panel's answer.
int32_t layout_px(int32_t v, int32_t board_width) {
    // Multiplies in 64 bits before the one division, so 22 * board_width * v cannot overflow, and
    // truncates once at the end. For 60 units at width 1024, 22 * 1024 * 60 = 1351680, divided by
    // 10000 gives 135, the panel width in the known table.
    return int32_t(int64_t(22) * board_width * v / 10000);
}
int32_t on_screen_x(int32_t pixels, DialogBaseUnits base) {
    // Pixels become horizontal dialog units by truncating division, then return to pixels through
    // MulDiv, which rounds. With a base of 8, 135 pixels give 67 units and come back as 134, not
    // 135.
    return MulDiv(pixels * 4 / base.x, base.x, 4);
}
int32_t on_screen_y(int32_t pixels, DialogBaseUnits base) {
    // The vertical conversion uses 8 dialog units per base height. With a base of 16, 497 pixels
    // give 248 units and come back as 496.
    return MulDiv(pixels * 8 / base.y, base.y, 8);
}

// GetWindowRect gives screen coordinates. Mapping the RECT as two POINTs moves both corners into
// the reference window's client coordinates.
RECT rect_in(HWND window, HWND reference) {
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, reference, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

class PanelPlacementOnScreen : public testing::TestWithParam<ScreenLayout> {};

TEST_P(PanelPlacementOnScreen, PanelAndControlsStandWhereTheLayoutPutsThem) {
    const ScreenLayout& s = GetParam();
    // build_test_panel returns the board window. The panel handle is read afterwards from
    // panel_controls, which the build fills.
    HWND board = build_test_panel(s);
    HWND panel = panel_controls.panel;
    ASSERT_NE(panel, nullptr);
    const DialogBaseUnits base = platform_base();
    const int32_t bw = s.board_width;

    RECT client;
    GetClientRect(panel, &client);
    POINT origin = {0, 0};
    // Maps the panel's client origin into board client coordinates. This is the point the template
    // positions, with the border left outside it.
    MapWindowPoints(panel, board, &origin, 1);
    // The template places the client area; the border lies outside it.
    EXPECT_EQ(origin.x, on_screen_x(9 * s.cell_size + s.grid_left + 1, base));
    EXPECT_EQ(origin.y, on_screen_y(s.grid_top + 1, base));
    EXPECT_EQ(client.right, on_screen_x(layout_px(60, bw), base));
    // The height is the eight-cell board height less two pixels, again after the dialog-unit round
    // trip.
    EXPECT_EQ(client.bottom, on_screen_y(8 * s.cell_size - 2, base));

    // Known pixel lengths on these screens: the panel's 60 units, the banners' left edge, the
    // lowest row's 221 units and the list's 200.
    struct Known {
        int32_t board_width, panel_width, banner_left, lowest_row_top, list_height;
    };
    // Each row fixes, for one board width, the integer pixel values that layout_px must produce.
    // The formula is thereby checked against numbers written out by hand, not only against itself.
    // For 1280 the panel is 168 pixels and the banners start at (168 - 88) / 2 = 40.
    const Known known[] = {
        {1024, 135, 23, 497, 450}, {1280, 168, 40, 622, 563}, {820, 108, 10, 398, 360}};
    int32_t banner_left = 0;
    bool screen_known = false;
    for (const Known& k : known) {
        if (k.board_width == bw) {
            screen_known = true;
            banner_left = k.banner_left;
            EXPECT_EQ(layout_px(60, bw), k.panel_width);
            // The banners are centred: half of what the 88-pixel bitmap leaves of the panel width.
            // For 1024 that is (135 - 88) / 2 = 23.
            EXPECT_EQ((layout_px(60, bw) - 88) / 2, k.banner_left);
            EXPECT_EQ(layout_px(221, bw), k.lowest_row_top);
            EXPECT_EQ(layout_px(200, bw), k.list_height);
        }
    }
    // A board width missing from the table fails here. Every screen added to the instantiation
    // needs a row above.
    ASSERT_TRUE(screen_known) << bw;

    // control_layout has to be filled before its rows are read. Row i of control_layout pairs with
    // row i of panel_design.
    fill_control_layout();
    for (int row = 0; row < 32; ++row) {
        SCOPED_TRACE("control " + std::to_string(panel_design[row].control_id));
        const LayoutRect& l = control_layout[row];
        HWND control = GetDlgItem(panel, panel_design[row].control_id);
        ASSERT_NE(control, nullptr);
        const RECT r = rect_in(control, panel);
        // Rows 24 to 27 are banners. Their left edge is the centred banner_left rather than the
        // layout's x, and their size comes from the bitmap.
        const bool banner = row >= 24 && row <= 27;
        EXPECT_EQ(r.left,
                  banner ? on_screen_x(banner_left, base) : on_screen_x(layout_px(l.x, bw), base));
        EXPECT_EQ(r.top, on_screen_y(layout_px(l.y, bw), base));
        if (banner) {
            // A bitmap static takes the size of its bitmap.
            EXPECT_EQ(r.right - r.left, 88);
            EXPECT_EQ(r.bottom - r.top, 31);
            continue;
        }
        EXPECT_EQ(r.right - r.left, on_screen_x(layout_px(l.w, bw), base));
        if (panel_design[row].control_id == IDC_BALL_COUNT_LIST) {
            // The list's height covers its drop-down part. Wine's dropped rectangle starts at the
            // closed field's top but leaves off its bottom the height the field had when it was
            // made, in the system font: a line of text and its frame.
            RECT dropped, closed;
            // CB_GETDROPPEDCONTROLRECT reports the dropped list in screen coordinates. It is
            // compared against the closed field's screen rectangle, so both share one origin.
            SendMessageA(control, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
            GetWindowRect(control, &closed);
            const int32_t total = on_screen_y(layout_px(l.h, bw), base);
            EXPECT_LE(dropped.bottom - closed.top, total);
            // The dropped bottom may fall short of the layout height by at most one base height
            // plus 8 pixels, the field's line of text and frame described above.
            EXPECT_GE(dropped.bottom - closed.top, total - (base.y + 8));
            continue;
        }
        EXPECT_EQ(r.bottom - r.top, on_screen_y(layout_px(l.h, bw), base));
    }
    // Each parameter builds its own board and panel, so both are destroyed before the next
    // instance is built.
    destroy_test_panel(board);
}

// Instances are named by the board's width and height joined by an x, so a failing screen can be
// told apart in the output.
INSTANTIATE_TEST_SUITE_P(Screens, PanelPlacementOnScreen,
                         testing::Values(screen_1024, screen_1280, screen_1024_at_08),
                         [](const testing::TestParamInfo<ScreenLayout>& info) {
                             return std::to_string(info.param.board_width) + "x" +
                                    std::to_string(info.param.board_height);
                         });

// The rounds frame begins a layout unit above the colour frame's bottom edge. Siblings are
// painted in their order, so nothing that comes after the rounds frame may reach into its
// caption's letters, which begin below the font's internal leading.
class RoundsCaption : public testing::TestWithParam<ScreenLayout> {};

TEST_P(RoundsCaption, NothingPaintedAfterItCoversItsLetters) {
    HWND board = build_test_panel(GetParam());
    HWND panel = panel_controls.panel;
    ASSERT_NE(panel, nullptr);
    HWND rounds = GetDlgItem(panel, IDC_ROUNDS_FRAME);
    // The metrics come from panel_font selected into the frame's DC. The old object is put back
    // before the DC is released.
    HDC dc = GetDC(rounds);
    const HGDIOBJ old = SelectObject(dc, panel_font);
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(rounds, dc);

    RECT letters = rect_in(rounds, panel);
    // The letters band runs from the frame's top plus the internal leading down to its top plus
    // the full text height.
    letters.bottom = letters.top + metrics.tmHeight;
    letters.top += metrics.tmInternalLeading;
    // GW_HWNDNEXT walks the siblings that follow the rounds frame, the ones the comment above says
    // are painted after it.
    for (HWND later = GetWindow(rounds, GW_HWNDNEXT); later;
         later = GetWindow(later, GW_HWNDNEXT)) {
        const RECT r = rect_in(later, panel);
        RECT overlap;
        // Only visible siblings count. IntersectRect returns nonzero just when the two rectangles
        // share area.
        EXPECT_FALSE(IsWindowVisible(later) && IntersectRect(&overlap, &r, &letters))
            << "control " << GetDlgCtrlID(later) << " reaches down to " << r.bottom
            << ", the letters begin at " << letters.top;
    }
    destroy_test_panel(board);
}

// This suite adds screen_1920_fitted to the two smaller screens, since the caption overlap is
// checked on each of them.
INSTANTIATE_TEST_SUITE_P(Screens, RoundsCaption,
                         testing::Values(screen_1024, screen_1280, screen_1920_fitted),
                         [](const testing::TestParamInfo<ScreenLayout>& info) {
                             return std::to_string(info.param.board_width) + "x" +
                                    std::to_string(info.param.board_height);
                         });

// Where the colour frame ends above the letters, the controls keep the template's order, and
// the panel its pixels.
TEST(RoundsCaptionOnSmallerBoards, TheControlsKeepTheTemplatesOrder) {
    for (const ScreenLayout& screen : {screen_1024, screen_1280}) {
        SCOPED_TRACE(screen.name);
        HWND board = build_test_panel(screen);
        // GW_CHILD gives the first child and GW_HWNDNEXT the ones after it. Each child's id must
        // equal the panel_design row at the same position.
        HWND control = GetWindow(panel_controls.panel, GW_CHILD);
        for (const DesignRow& row : panel_design) {
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(GetDlgCtrlID(control), row.control_id);
            control = GetWindow(control, GW_HWNDNEXT);
        }
        destroy_test_panel(board);
    }
}

class Panel : public testing::Test {
  protected:
    void SetUp() override {
        // Every Panel test runs on a fresh panel built for screen_1024. TearDown destroys its
        // board, so no state carries from one test to the next.
        board = build_test_panel(screen_1024);
        panel = panel_controls.panel;
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override { destroy_test_panel(board); }

    HWND item(int id) const { return GetDlgItem(panel, id); }
    bool checked(int id) const { return SendMessageA(item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
    std::string text(int id) const {
        // The zeroed 256-byte buffer gives an empty string when the control has no text. Longer
        // texts come back cut to 255 characters.
        char buffer[256] = {};
        GetDlgItemTextA(panel, id, buffer, sizeof buffer);
        return buffer;
    }
    // The user confirms a list entry.
    void confirm_ball_count(int count, WORD low_word = IDC_BALL_COUNT_LIST) {
        // The list starts at 29, so the index is count - 29; 33 selects index 4. The notification
        // then goes to the panel as a WM_COMMAND carrying the list handle, as the control itself
        // would send it.
        SendMessageA(item(IDC_BALL_COUNT_LIST), CB_SETCURSEL, count - 29, 0);
        SendMessageA(panel, WM_COMMAND, MAKEWPARAM(low_word, CBN_SELENDOK),
                     reinterpret_cast<LPARAM>(item(IDC_BALL_COUNT_LIST)));
    }
    void check_colour(int id) {
        for (int radio = IDC_COLOURS_2; radio <= IDC_COLOURS_7; ++radio) {
            // Setting the checks by message leaves exactly one radio checked. The panel gets no
            // BN_CLICKED from BM_SETCHECK, so only the panel's own rules move a check afterwards.
            SendMessageA(item(radio), BM_SETCHECK, radio == id ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }

    HWND board = nullptr;
    HWND panel = nullptr;
};

TEST_F(Panel, HandlesAreTheControlsOfTheirIds) {
    const int ids[] = {124, 125, 126, 127, 128, 129,  103,  105,  2110, 2115,
                       113, 116, 118, 120, 121, 4121, 4122, 4123, 3102, 104};
    for (int id : ids) {
        // panel_control must hand back the very handle GetDlgItem finds for each id, and none of
        // them may be null.
        EXPECT_EQ(panel_control(id), item(id)) << id;
        EXPECT_NE(panel_control(id), nullptr) << id;
    }
}

TEST_F(Panel, StatesRightAfterConstructionFollowTheTemplate) {
    struct State {
        int id;
        bool visible, enabled;
    } states[] = {
        {103, true, false},  {105, false, false}, {2110, true, false}, {113, false, false},
        {116, true, false},  {118, true, false},  {120, true, false},  {121, true, false},
        {4121, true, false}, {4122, true, false}, {4123, true, false}, {124, true, false},
        {125, true, false},  {126, true, false},  {127, true, false},  {128, true, false},
        {129, true, false},  {3102, true, true},  {2115, true, true},  {104, true, true},
        {2111, true, true},  {2114, true, true},
    };
    for (const State& s : states) {
        // IsWindowVisible and IsWindowEnabled return nonzero rather than exactly TRUE, so both are
        // compared as bools.
        EXPECT_EQ(IsWindowVisible(item(s.id)) != 0, s.visible) << s.id;
        EXPECT_EQ(IsWindowEnabled(item(s.id)) != 0, s.enabled) << s.id;
    }
    EXPECT_FALSE(checked(IDC_PRIVACY_SWITCH));
    for (int id = IDC_COLOURS_2; id <= IDC_COLOURS_7; ++id) {
        EXPECT_EQ(checked(id), id == IDC_COLOURS_7) << id;
    }
    // Building the panel alone already puts 42 balls and 7 colours into the settings.
    EXPECT_EQ(game.settings.initial_ball_count, 42);
    EXPECT_EQ(game.settings.colour_count, 7);

    struct Limit {
        int id, characters;
    } limits[] = {{113, 77}, {116, 2},   {118, 51}, {120, 25},
                  {121, 4},  {4121, 16}, {4122, 3}, {4123, 4}};
    for (const Limit& l : limits) {
        // EM_GETLIMITTEXT reports the character limit each edit field was given at construction.
        EXPECT_EQ(SendMessageA(item(l.id), EM_GETLIMITTEXT, 0, 0), l.characters) << l.id;
    }
    EXPECT_EQ(text(116), "ru");
    EXPECT_EQ(text(4122), "5");
    EXPECT_EQ(text(4123), "12");
    EXPECT_EQ(text(2110), "Internet");
    EXPECT_EQ(text(106), "Точность=R*A");
    EXPECT_EQ(text(123), "Цветов");
    EXPECT_EQ(text(114), "Ник");
    EXPECT_EQ(text(115), "страна/город");
    EXPECT_EQ(text(117), " e-mail*");
    EXPECT_EQ(text(122), "год рожд*");
}

TEST_F(Panel, BallCountListOffers29To59WithTheDefaultSelected) {
    HWND list = item(IDC_BALL_COUNT_LIST);
    // 31 entries cover the counts 29 to 59 inclusive. The default 42 sits at index 13.
    ASSERT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 31);
    for (int i = 0; i < 31; ++i) {
        char entry[16] = {};
        SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry));
        EXPECT_EQ(std::string(entry), std::to_string(29 + i));
    }
    EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 42 - 29);
}

TEST_F(Panel, ConfirmedBallCountAllowsTwoColoursOnlyUpTo32Balls) {
    for (int id = IDC_COLOURS_2; id <= IDC_COLOURS_7; ++id) {
        // Every radio is enabled first, so any radio found disabled afterwards was disabled by the
        // ball-count rule.
        EnableWindow(item(id), TRUE);
    }
    check_colour(IDC_COLOURS_2);
    // Above 32 balls radio 2 is disabled, and a check on it moves to radio 3.
    confirm_ball_count(33);
    EXPECT_FALSE(IsWindowEnabled(item(IDC_COLOURS_2)));
    EXPECT_FALSE(checked(IDC_COLOURS_2));
    EXPECT_TRUE(checked(IDC_COLOURS_3));

    // At 32 balls radio 2 comes back, but the check stays on 3. The rule only takes a check away.
    confirm_ball_count(32);
    EXPECT_TRUE(IsWindowEnabled(item(IDC_COLOURS_2)));
    EXPECT_FALSE(checked(IDC_COLOURS_2));
    EXPECT_TRUE(checked(IDC_COLOURS_3));

    check_colour(IDC_COLOURS_5);
    // A check on any radio but 2 is left where it is when radio 2 goes.
    confirm_ball_count(40);
    EXPECT_FALSE(IsWindowEnabled(item(IDC_COLOURS_2)));
    EXPECT_TRUE(checked(IDC_COLOURS_5));
    EXPECT_FALSE(checked(IDC_COLOURS_3));

    // The notification alone decides, whatever the low word says; the settings stay as read.
    check_colour(IDC_COLOURS_2);
    // The low word is one the handler is not expected to look at. Only CBN_SELENDOK is expected to
    // trigger the rule.
    confirm_ball_count(29, 0xBEEF);
    EXPECT_TRUE(IsWindowEnabled(item(IDC_COLOURS_2)));
    confirm_ball_count(50, 0xBEEF);
    EXPECT_FALSE(IsWindowEnabled(item(IDC_COLOURS_2)));
    EXPECT_TRUE(checked(IDC_COLOURS_3));
    // Confirming an entry moves only the controls. game.settings keeps what was read at
    // construction.
    EXPECT_EQ(game.settings.initial_ball_count, 42);
    EXPECT_EQ(game.settings.colour_count, 7);
}

TEST_F(Panel, BallCountRuleReportsWhetherItMovedTheChoice) {
    check_colour(IDC_COLOURS_2);
    // The rule returns true only when it moved the check. 32 keeps radio 2. 33 moves it to 3. A
    // second 33 finds 3 already checked and moves nothing.
    EXPECT_FALSE(apply_ball_count_rule(32));
    EXPECT_TRUE(apply_ball_count_rule(33));
    EXPECT_FALSE(apply_ball_count_rule(33));
    EXPECT_TRUE(checked(IDC_COLOURS_3));
}

LOGFONTA font_of(HWND control) {
    // WM_GETFONT yields the control's HFONT, and GetObjectA fills the LOGFONTA it was created
    // from.
    LOGFONTA lf = {};
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0));
    GetObjectA(font, sizeof lf, &lf);
    return lf;
}

TEST_F(Panel, ControlsUseCourierNewSizedFromTheBoardHeight) {
    HDC screen = GetDC(nullptr);
    // The expected heights are fixed pixel values, which hold only at 96 dots per inch.
    ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 96);
    ReleaseDC(nullptr, screen);

    for (int id : {2115, 112, 3102}) {
        EXPECT_EQ(SendMessageA(item(id), WM_GETFONT, 0, 0),
                  reinterpret_cast<LRESULT>(panel_bold_font))
            << id;
    }
    for (int id : {103, 105, 2110, 113, 116, 118, 120, 121, 4121, 4122, 4123, 106, 123,
                   124, 125, 126,  127, 128, 129, 102, 114, 115,  117,  122,  104}) {
        EXPECT_EQ(SendMessageA(item(id), WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(panel_font))
            << id;
    }
    const LOGFONTA normal = font_of(item(IDC_NEW));
    // A negative lfHeight asks GDI for a character height that excludes internal leading. Here
    // that is 13 pixels on the 1024 board.
    EXPECT_EQ(normal.lfHeight, -13);
    EXPECT_EQ(normal.lfWeight, FW_NORMAL);
    EXPECT_EQ(normal.lfCharSet, RUSSIAN_CHARSET);
    EXPECT_EQ(normal.lfQuality, PROOF_QUALITY);
    EXPECT_STREQ(normal.lfFaceName, "Courier New");
    const LOGFONTA bold = font_of(item(IDC_INFO));
    EXPECT_EQ(bold.lfHeight, -17);
    EXPECT_EQ(bold.lfWeight, FW_BOLD);

    HDC dc = GetDC(panel);
    HGDIOBJ old = SelectObject(dc, panel_font);
    char face[LF_FACESIZE] = {};
    // GetTextFaceA reports the face GDI actually selected. This shows Courier New was found, not
    // merely requested.
    GetTextFaceA(dc, sizeof face, face);
    SelectObject(dc, old);
    ReleaseDC(panel, dc);
    EXPECT_STREQ(face, "Courier New");
}

struct TooltipSearch {
    HWND owner;
    std::vector<HWND> found;
};

// Keeps the tooltip windows owned by the searched owner. Returning TRUE lets the enumeration visit
// every window of the thread.
BOOL CALLBACK collect_tooltips(HWND window, LPARAM lparam) {
    auto* search = reinterpret_cast<TooltipSearch*>(lparam);
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpiA(name, TOOLTIPS_CLASSA) == 0 && GetWindow(window, GW_OWNER) == search->owner) {
        search->found.push_back(window);
    }
    return TRUE;
}

TEST_F(Panel, ThreeTooltipsAreAttachedToTheirControls) {
    TooltipSearch search = {board, {}};
    // Tooltips are top-level windows owned by the board, not children of the panel, so the
    // thread's windows are enumerated rather than the panel's children.
    EnumThreadWindows(GetCurrentThreadId(), collect_tooltips, reinterpret_cast<LPARAM>(&search));
    ASSERT_EQ(search.found.size(), 3u);
    std::set<std::pair<HWND, std::string>> tools;
    for (HWND tip : search.found) {
        EXPECT_EQ(SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
        EXPECT_TRUE(GetWindowLongA(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
        TOOLINFOA info = {};
        // The V2 size is the structure size these tooltip messages are given here.
        info.cbSize = TTTOOLINFOA_V2_SIZE;
        // TTM_ENUMTOOLSA with index 0 fills info with the single tool each tooltip holds.
        ASSERT_TRUE(SendMessageA(tip, TTM_ENUMTOOLSA, 0, reinterpret_cast<LPARAM>(&info)));
        char buffer[1024] = {};
        info.lpszText = buffer;
        // TTM_GETTEXTA writes into the buffer lpszText points at, bounded by the size in wParam.
        SendMessageA(tip, TTM_GETTEXTA, sizeof buffer, reinterpret_cast<LPARAM>(&info));
        // A set of pairs, the tool's control and its text, compares without regard to the order
        // the enumeration found them in.
        tools.insert({info.hwnd, buffer});
    }
    const std::set<std::pair<HWND, std::string>> expected = {
        {item(IDC_BALL_COUNT_LIST), "Начальное количество шаров"},
        {item(IDC_PRIVACY_SWITCH), "Сохранить e-mail, год рожд. в реестре этого компьютера"},
        {item(IDC_INTERNET), "Поля отмеченные * не публикуются"},
    };
    EXPECT_EQ(tools, expected);
}

LPARAM point(int x, int y) { return MAKELPARAM(x, y); }

TEST_F(Panel, HandCursorShowsOnlyStrictlyInsideABanner) {
    ASSERT_NE(link_cursor, nullptr);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    struct Case {
        int x, y;
        bool hand;
    } cases[] = {{23, 390, false}, {24, 390, true}, {110, 390, true}, {111, 390, false},
                 {60, 382, false}, {60, 383, true}, {60, 411, true},  {60, 412, false},
                 {60, 430, true},  {60, 510, true}, {5, 5, false}};
    for (const Case& c : cases) {
        // The arrow is set before each move, so a hand cursor left over from the previous case
        // cannot make a miss pass.
        SetCursor(arrow);
        SendMessageA(panel, WM_MOUSEMOVE, 0, point(c.x, c.y));
        EXPECT_EQ(GetCursor() == link_cursor, c.hand) << c.x << ", " << c.y;
    }
}

TEST_F(Panel, ReleasingTheButtonOnABannerOpensItsPageAndElsewhereNothing) {
    // Links already in the log are counted first, so only those opened by this test are compared.
    const size_t before = browser_links().size();
    // Misses first: had they opened anything, it would show up with the hits.
    for (LPARAM miss : {point(23, 390), point(111, 390), point(60, 382), point(5, 5)}) {
        SendMessageA(panel, WM_LBUTTONUP, 0, miss);
    }
    for (int n = 0; n < 4; ++n) {
        // Each click lands 10 pixels below the top of one of the four hot spots.
        SendMessageA(panel, WM_LBUTTONUP, 0, point(60, link_hot_spots[n].top + 10));
    }
    // The browser is started asynchronously.
    std::vector<std::string> lines;
    // Polls for up to 200 × 100 ms, 20 seconds, for the four links the browser opens
    // asynchronously.
    for (int tries = 0; tries < 200; ++tries) {
        lines = browser_links();
        if (lines.size() >= before + 4) {
            break;
        }
        Sleep(100);
    }
    // The extra half second lets a fifth, unwanted opening reach the log before the count is
    // asserted.
    Sleep(500);
    lines = browser_links();
    ASSERT_EQ(lines.size(), before + 4);
    // Multisets compare the pages without regard to order but keep the count of each.
    const std::multiset<std::string> opened(lines.begin() + before, lines.end());
    const std::multiset<std::string> pages(std::begin(link_pages), std::end(link_pages));
    EXPECT_EQ(opened, pages);
}

struct SeenBox {
    bool found = false;
    std::string text;
    std::string caption;
    HWND owner = nullptr;
    bool has_icon = false;
};
// Filled by the enumeration callbacks below, which take no pointer to it. It is reset at the start
// of the test.
SeenBox seen_box;

BOOL CALLBACK read_box_child(HWND child, LPARAM) {
    char name[32] = {};
    GetClassNameA(child, name, sizeof name);
    if (lstrcmpiA(name, "Static") != 0) {
        return TRUE;
    }
    // The icon static counts only as a sign of an icon. Its text is not considered.
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        seen_box.has_icon = true;
        return TRUE;
    }
    char text[1024] = {};
    GetWindowTextA(child, text, sizeof text);
    // Of the text statics, the longest is kept as the box's message.
    if (lstrlenA(text) > int(seen_box.text.size())) {
        seen_box.text = text;
    }
    return TRUE;
}

BOOL CALLBACK close_message_box(HWND window, LPARAM) {
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    // The check requires the standard dialog class, as message boxes use, and requires it to be
    // visible.
    if (lstrcmpA(name, "#32770") != 0 || !IsWindowVisible(window)) {
        return TRUE;
    }
    seen_box.found = true;
    char caption[256] = {};
    GetWindowTextA(window, caption, sizeof caption);
    seen_box.caption = caption;
    seen_box.owner = GetWindow(window, GW_OWNER);
    EnumChildWindows(window, read_box_child, 0);
    // Posting rather than sending lets the box's own modal loop take the IDOK and end itself.
    // Returning FALSE stops the enumeration at the first box found.
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return FALSE;
}

void CALLBACK look_for_message_box(HWND, UINT, UINT_PTR, DWORD) {
    EnumThreadWindows(GetCurrentThreadId(), close_message_box, 0);
}

TEST_F(Panel, InfoButtonShowsTheInformationBox) {
    seen_box = {};
    // A thread timer with no window fires through whichever message loop the thread is running.
    // Here that is the message box's modal loop, entered while BM_CLICK is still being sent.
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, look_for_message_box);
    SendMessageA(item(IDC_INFO), BM_CLICK, 0, 0);
    // BM_CLICK returns only once the box has been closed, so the timer can be removed right away.
    KillTimer(nullptr, timer);
    ASSERT_TRUE(seen_box.found);
    EXPECT_EQ(seen_box.owner, main_window);
    EXPECT_EQ(seen_box.caption, "");
    EXPECT_TRUE(seen_box.has_icon);
    // The box may lay the leading and trailing line feeds out differently; the words stay.
    const std::string sentences = "Эта программа предназначена для домашнего, некоммерческого "
                                  "использования. Автор не несет ответственности за любые "
                                  "последствия её применения.";
    EXPECT_NE(seen_box.text.find(sentences), std::string::npos) << seen_box.text;
    EXPECT_NE(seen_box.text.find("© 2026 Trivelle"), std::string::npos) << seen_box.text;
}

TEST_F(Panel, CancelDestroysThePanelAndLeavesTheBoard) {
    // IDCANCEL has to destroy the panel and clear panel_controls, so panel_control finds nothing
    // afterwards, while the board stays alive.
    SendMessageA(panel, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    EXPECT_FALSE(IsWindow(panel));
    EXPECT_TRUE(IsWindow(board));
    EXPECT_EQ(panel_controls.panel, nullptr);
    EXPECT_EQ(panel_control(IDC_NEW), nullptr);
}

// The first fields of a stored record: balls, colours, rounds and lines, moves.
std::string stored_settings(int balls, int colours) {
    // Joins the fields with \x01. stored_settings(40, 5) gives 40, 5, then the fixed rounds and
    // lines "5 12" and 0 moves.
    return std::to_string(balls) + '\x01' + std::to_string(colours) + "\x01" + "5 12\x01" + "0";
}

// The list's selection at start-up is what New then reads: the stored count within the list.
TEST(PanelFromStoredRecord, TwoColoursStayOnlyWithAtMost32BallsAndNewPlaysTheListedCount) {
    struct Case {
        int stored_balls, stored_colours;
        int selected_index, initial_ball_count, colour_count, checked_radio;
        bool two_enabled;
        int balls_at_new;
    } cases[] = {
        {30, 2, 30 - 29, 30, 2, IDC_COLOURS_2, true, 30},
        {40, 2, 40 - 29, 40, 3, IDC_COLOURS_3, false, 40},
        {40, 5, 40 - 29, 40, 5, IDC_COLOURS_5, false, 40},
        // The most the list offers, its last entry.
        {59, 4, 59 - 29, 59, 4, IDC_COLOURS_4, false, 59},
        // A count outside the list leaves it without a selection and is kept as it is; New
        // reads the missing selection as 28 balls.
        {60, 4, -1, 60, 4, IDC_COLOURS_4, false, 28},
    };
    for (const Case& c : cases) {
        const std::string record = stored_settings(c.stored_balls, c.stored_colours);
        SCOPED_TRACE(record);
        // The record is passed to build_test_panel, so the panel starts up as if it had been
        // stored earlier.
        HWND board = build_test_panel(screen_1024, record.c_str());
        HWND panel = panel_controls.panel;
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(SendDlgItemMessageA(panel, IDC_BALL_COUNT_LIST, CB_GETCURSEL, 0, 0),
                  c.selected_index);
        EXPECT_EQ(game.settings.initial_ball_count, c.initial_ball_count);
        EXPECT_EQ(game.settings.colour_count, c.colour_count);
        for (int id = IDC_COLOURS_2; id <= IDC_COLOURS_7; ++id) {
            EXPECT_EQ(IsDlgButtonChecked(panel, id) == BST_CHECKED, id == c.checked_radio) << id;
        }
        EXPECT_EQ(IsWindowEnabled(GetDlgItem(panel, IDC_COLOURS_2)) != 0, c.two_enabled);
        // New takes the count from the list, not from what the record left in the settings.
        game.settings.initial_ball_count = 0;
        SendMessageA(panel, WM_COMMAND, MAKEWPARAM(IDC_NEW, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(panel, IDC_NEW)));
        // With no selection, CB_GETCURSEL is -1, and -1 + 29 gives the 28 balls of the last case.
        EXPECT_EQ(game.settings.initial_ball_count, c.balls_at_new);
        EXPECT_GT(game.ball_count, 0) << "the board filled";
        destroy_test_panel(board);
    }
    // The record the runs leave under this key is deleted, so later tests start without it.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Trivelle");
}

TEST(PanelWithoutTemplate, SettingsStillGetTheirDefaults) {
    module_instance = GetModuleHandleA(nullptr);
    reset_game_state();
    panel_controls = {};
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  module_instance, nullptr);
    // For this template id no panel is built, yet the default settings of 42 balls and 7 colours
    // must still be set.
    build_control_panel(999, parent);
    EXPECT_EQ(panel_controls.panel, nullptr);
    EXPECT_EQ(game.settings.initial_ball_count, 42);
    EXPECT_EQ(game.settings.colour_count, 7);
    // Tooltips are created with no panel present. The test passes only if the program keeps
    // running through this.
    create_panel_tooltips(parent);
    DestroyWindow(parent);
}

TEST(PanelInTheProgram, ClosingThePanelLeavesTheProgramRunning) {
    RunningProgram program = start_program("");
    ASSERT_NE(program.main_window, nullptr);
    ASSERT_NE(program.panel, nullptr);
    // The dialog manager answers WM_CLOSE by posting IDCANCEL to the panel.
    SendMessageA(program.panel, WM_CLOSE, 0, 0);
    // The close travels as a posted IDCANCEL, so the test polls up to 100 × 50 ms for the panel to
    // disappear.
    for (int tries = 0; tries < 100 && IsWindow(program.panel); ++tries) {
        Sleep(50);
    }
    EXPECT_FALSE(IsWindow(program.panel));
    EXPECT_TRUE(IsWindow(program.main_window));
    EXPECT_TRUE(IsWindow(program.board_window));
    // The program still closes as usual afterwards and ends with exit code 0.
    EXPECT_EQ(close_program(program), 0u);
}

} // namespace
