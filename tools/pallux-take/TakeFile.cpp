/*
 * Writes a file under a temporary name beside its target and renames it only when the producer,
 * the writes and the close have all succeeded. Each failure on the way removes the temporary file.
 */
#include "tools/pallux-take/TakeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ostra::take {

bool WriteWhole(const std::string& path,
                const std::function<bool(const std::function<void(const std::string&)>&)>& produce,
                std::string& error) {
    const std::string part = path + ".part";
    std::FILE* file = std::fopen(part.c_str(), "wb");
    if (file == nullptr) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    int reason = 0;  // the first write's failure
    const bool made = produce([&](const std::string& text) {
        // After a failed write the later pieces are dropped. The sink cannot tell the producer,
        // which runs on to its end.
        if (reason == 0 && std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
            reason = errno != 0 ? errno : EIO;
        }
    });
    // Closing flushes what is still buffered, so a full disk may show only here.
    if (std::fclose(file) != 0 && reason == 0) {
        reason = errno != 0 ? errno : EIO;
    }
    if (!made || reason != 0) {
        // When the producer gave up, its own error stands.
        if (made) {
            error = path + ": " + std::strerror(reason);
        }
        std::remove(part.c_str());
        return false;
    }
#ifdef _WIN32
    std::remove(path.c_str());  // rename does not replace a file there
#endif
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        error = path + ": " + std::strerror(errno);
        std::remove(part.c_str());
        return false;
    }
    return true;
}

}  // namespace ostra::take
