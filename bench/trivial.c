/* The start-up yardstick: the least a program that reads a line and prints
   one can do, in C, linked as the system links C programs by default. */
#include <stdio.h>

int main(void) {
  char line[128];
  if (fgets(line, sizeof line, stdin) == NULL) return 0;
  fputs("ok\n", stdout);
  return 0;
}
