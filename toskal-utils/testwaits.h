#ifndef TESTWAITS_H
#define TESTWAITS_H

// The waits the programs make by design (a tool's time limit, a poll period,
// how long a connection may take for its line, how long a hidden start waits
// for a panel), each named where it is made and given its value there:
//
//     const int limitMs = TestWaits::ms("command-tool", 30000);
//
// Only the suites change them, so that a test of what happens after a wait
// does not last the wait itself: in their own process through setForTests(),
// in a program they start through the environment variable TOSKAL_TEST_WAITS
// ("name=ms,name=ms", read once, at the first question). Without either,
// every wait is the value given at its place; a value can only shorten a
// wait, never lengthen it or make it zero.
namespace TestWaits
{

// The value of the wait `name`: defaultMs unless a suite gave a shorter one.
int ms(const char* name, int defaultMs);

// For the suites only: in this process, the wait `name` takes `ms` from now
// on (0 gives it back its default).
void setForTests(const char* name, int ms);

} // namespace TestWaits

#endif // TESTWAITS_H
