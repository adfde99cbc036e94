// The entry of the browser build. The program's own main is compiled as
// programMain: a main that returns after the program has been suspended and
// resumed (Asyncify) would not end the runtime, so its status goes to exit(),
// which runs the exit handlers and tells the page the program has ended.
#include <cstdlib>

int programMain(int argc, char** argv);

int main(int argc, char** argv) { std::exit(programMain(argc, argv)); }
