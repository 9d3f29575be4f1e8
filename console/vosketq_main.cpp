// Console runner: one call of the binary128 engine in console mode.
#include <cstdint>

extern "C" void VOSKETQX(std::int32_t* code, std::int32_t* handle, std::int32_t* word_size);

int main() {
  std::int32_t code = 167;
  std::int32_t handle = 0;
  std::int32_t size = 64;
  VOSKETQX(&code, &handle, &size);
  // A hard stop inside the engine (XXIT with a stop code) leaves a negative
  // code word (-99); the program then exits with status 1.
  return code < 0 ? 1 : 0;
}
