// Texts that the program's panel and the browser's page share: the rounds and lines edits'
// texts in the panel's template (the test a player without stored settings starts with) and
// the tooltips the two say alike. Plain #defines of UTF-8 literals, as the resource compiler
// and the page's build (cmake/fill_page.cmake) read them; the program compiles them to code
// page 1251.
#pragma once

#define TEMPLATE_ROUNDS_TEXT "5"
#define TEMPLATE_LINES_PER_ROUND_TEXT "12"

#define TIP_BALL_COUNT_LIST "Начальное количество шаров"
#define TIP_INTERNET "Поля отмеченные * не публикуются"
