// The program entry: the command line, the start-up dialogues, loading every
// slot, then the main loop and the shutdown sequence.
#pragma once
#include <cstddef>
#include <vector>

namespace ploxen {

// What the option (the last of at least two arguments) asks for.
struct StartOption {
    bool startInGraph = false;     // go straight to the graph screen
    bool oneSettingsFile = false;  // every slot takes slot 0's settings file
};

// Whether the argument is an option ("-j", "-j1", "-1", "-1j" as prefixes, any
// case), and which flags it sets. Anything else is a file name.
bool RecogniseOption(const char* argument, StartOption& option);

// The number of file arguments among the arguments after the program name, and
// the option. No option is recognised with a single argument. -1 when the
// arguments cannot be taken: none, more files than the slots hold, or a name
// (or the settings name formed from it) longer than a name field.
int CountFileArguments(int count, const char* const* arguments, StartOption& option);
// The same, with the file names in `files`. An argument "--" ends the
// options: it is no file, and every argument after it is a file name.
int TakeFileArguments(int count, const char* const* arguments, StartOption& option,
                      std::vector<const char*>& files);

// The settings file name of a data file: the same directory and base name with
// ".cfg" in place of the extension (what follows the last "." of the file's own
// name; appended when there is none). False, and out empty, when it does not
// fit in capacity bytes with its terminator.
bool FormSettingsFileName(const char* dataFileName, char* out, std::size_t capacity);

// argv as main() gets it; returns the process exit code.
int ProgramEntry(int argc, char** argv);

}  // namespace ploxen
