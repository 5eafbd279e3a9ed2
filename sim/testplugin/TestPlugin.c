/* Two exports and a load counter, enough to see that a library was really
   loaded, its functions called and its state kept between calls. */
#define MOXTEST_EXPORT __attribute__((visibility("default")))

static int g_calls = 0;

MOXTEST_EXPORT int MoxTestAdd(int a, int b) {
  ++g_calls;
  return a + b;
}

MOXTEST_EXPORT int MoxTestCalls(void) { return g_calls; }
