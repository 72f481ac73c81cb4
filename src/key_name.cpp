#include "key_name.h"

#include <cstddef>
#include <stdexcept>
#include <unordered_map>

#include "text_helpers.h"

namespace pembake {
namespace {

bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsLetterBeyondAscii(char32_t code) {
    for (const CodeRange& range : kLettersBeyondAscii)
        if (code >= range.first && code <= range.last) return true;
    return false;
}

}  // namespace

std::string KeyNameFromPath(const std::string& path) {
    std::size_t begin = path.size();
    while (begin > 0 && path[begin - 1] != '/' && path[begin - 1] != '\\') --begin;
    const std::size_t dot = path.rfind('.');
    const std::size_t end = dot != std::string::npos && dot >= begin ? dot : path.size();
    return path.substr(begin, end - begin);
}

std::string KeyNameProblem(std::string_view name) {
    if (name.empty()) return "it is empty";
    for (std::size_t i = 0; i < name.size();) {
        if (IsAsciiLetterOrDigit(name[i])) {
            ++i;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = Utf8SequenceAt(name, i, code);
        if (length == 0) return "it is not UTF-8";
        if (code < 0x80 || !IsLetterBeyondAscii(code))
            return "it holds \"" + std::string(name.substr(i, length)) + "\"";
        i += length;
    }
    if (name.front() >= '0' && name.front() <= '9') return "it begins with a digit";
    return "";
}

void CheckKeyNames(const std::vector<std::string>& keyPaths) {
    std::unordered_map<std::string, const std::string*> firstPathOf;
    firstPathOf.reserve(keyPaths.size());
    for (const std::string& path : keyPaths) {
        const std::string name = KeyNameFromPath(path);
        const std::string problem = KeyNameProblem(name);
        if (!problem.empty())
            throw std::runtime_error(path + " gives the key name \"" + name +
                                     "\", which is not a C++ identifier: " + problem);
        const auto [earlier, added] = firstPathOf.emplace(name, &path);
        if (!added)
            throw std::runtime_error("key files " + *earlier->second + " and " + path +
                                     " both give the key name \"" + name +
                                     "\"; the keys of one header need distinct names");
    }
}

}  // namespace pembake
