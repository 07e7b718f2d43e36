// notecombo ported plainly, the yardstick for its whole-process time: the
// same bytes (the prompt, the echo of the typed line, the table with CR LF),
// each row written with one printf into stdout as the C library buffers it.
// The mixes are found as notecombo finds them (the m20 that can make the
// amount, not all three loops), so only the writing differs. Key waits take
// nothing here: the input ends after its one line, and so they return at once.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main() {
  char line[128];
  std::fputs("Podaj liczby banknotow 50, 20, 10 oraz kwote: \r\n", stdout);
  if (std::fgets(line, sizeof line, stdin) == nullptr) return 0;
  line[std::strcspn(line, "\r\n")] = '\0';
  std::printf("%s\r\n", line);
  long ile50 = 0, ile20 = 0, ile10 = 0, kwota = 0;
  if (std::sscanf(line, "%ld %ld %ld %ld", &ile50, &ile20, &ile10, &kwota) != 4) return 1;
  std::printf("50 | 20 | 10 |%4ld\r\n", kwota);
  if (ile20 < 0 || ile10 < 0) return 0;
  for (long m50 = 0; m50 <= ile50; ++m50) {
    const long rest = kwota - 50 * m50;
    if (rest < 0) break;
    if (rest % 10 != 0) continue;
    const long tens = rest / 10;
    const long lowest = tens - ile10 <= 0 ? 0 : (tens - ile10 + 1) / 2;
    const long highest = tens / 2 < ile20 ? tens / 2 : ile20;
    for (long m20 = lowest; m20 <= highest; ++m20)
      std::printf("---|----|----|----\r\n%2ld |%3ld |%3ld |%4ld\r\n", m50, m20, tens - 2 * m20, kwota);
  }
  return 0;
}
