/*
 * Turns an error number into a failed outcome's message; FileError copies the text, so the local
 * string may go.
 */
#include "data/FileOutcome.h"

#include <cstring>

namespace ploxen {

FileOutcome FileOutcome::ReadError(const char* what, const char* fileName, int error,
                                   ScreenAfterError after) {
    const std::string message =
        std::string(what) + "を読み込めません: " + std::strerror(error) + "\n";
    return FileError(message.c_str(), fileName, after);
}

}  // namespace ploxen
