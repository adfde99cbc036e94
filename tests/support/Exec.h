// The last step of a test's child process: the environment changed as asked
// (an empty value unsets the variable), then the program run in its place.
// Never returns: a program that cannot be run ends the child with 127.
#pragma once
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace testexec {

[[noreturn]] inline void execWith(const std::string& path, const std::vector<std::string>& args,
                                  const std::map<std::string, std::string>& env) {
    for (const auto& [k, v] : env) {
        if (v.empty())
            unsetenv(k.c_str());
        else
            setenv(k.c_str(), v.c_str(), 1);
    }
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
}

}  // namespace testexec
