/* Gives its includers one string literal under a macro name. */
#define TEXT_VALUE "first"
