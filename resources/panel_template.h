// The rounds and lines edits' texts in the panel's template: the test that a player without
// stored settings starts with, in the program and in the browser alike. Plain #defines, as
// the resource compiler takes them.
#pragma once

#define TEMPLATE_ROUNDS_TEXT "5"
#define TEMPLATE_LINES_PER_ROUND_TEXT "12"
