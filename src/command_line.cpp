/*
 * Turns the argument list into a CommandLine and holds the usage and help texts. ParseCommandLine
 * walks the leading options once: plain switches go through a table of member pointers,
 * --namespace takes a value that must pass the identifier checks, and whatever follows the options
 * is kept as paths without being looked at. Bad options are reported by throwing. AsksForCheck
 * walks the same options on its own, without throwing, and so has to step over them in the same
 * way as the parser.
 */
#include "command_line.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "text_helpers.h"

namespace pembake {

const std::string_view kUsage = "Usage: pembake <output.h> <key1.pem> [key2.pem ...]\n";
const std::string_view kListUsage = "Usage: pembake --list <key file or header> [...]\n";
// Nothing ties this text to kFlags or to ParseCommandLine, so an option added there has to be
// described here by hand. The leading newline sets it off from the usage line that is printed
// before it.
const std::string_view kHelp =
    "\n"
    "Writes output.h, a C++ header in which each Ed25519 public key from the key\n"
    "files is a compile-time string of 64 hex digits, listed in AllDefaultKeys.\n"
    "A key file may be PEM or DER (openssl), OpenSSH (.pub, authorized_keys,\n"
    "allowed_signers, RFC 4716), minisign, signify, Tauri, JWK, PASERK, Tor,\n"
    "raw hex, Base64 or the 32 bytes, in UTF-8 or UTF-16; its format is told\n"
    "from its content, and it is read as strictly as the tool that made it: a\n"
    "PEM body of strict Base64 up to its END line, DER by its structure (a key,\n"
    "certificate or request), one key a file, and text never as a key's bytes.\n"
    "Every key must be a valid Ed25519 point of the\n"
    "prime-order subgroup, not of small order, and not a published test key,\n"
    "whose secret anyone can sign with.\n"
    "\n"
    "Each key is named after its file, without the folders and the last\n"
    "extension; the name must be a C++ identifier (ASCII letters, digits, _, or\n"
    "letters of the common scripts, no digit first), distinct within the run.\n"
    "An output path of - is standard output.\n"
    "\n"
    "Options, before the output path:\n"
    "  --namespace NAME  declare the header's contents inside namespace NAME\n"
    "                    (C++ identifiers joined by ::); each key header of one\n"
    "                    program needs a namespace of its own\n"
    "  --allow-test-keys accept the published test keys, for a test build\n"
    "  --bytes           add each key's 32 bytes (N_bytes, DefaultKey::bytes),\n"
    "                    which verifiers take, to the header\n"
    "  --fingerprints    add a comment line above each key's N_data line:\n"
    "                    // N: SHA256:... (FORMAT, key id ID)\n"
    "                    its fingerprint as ssh-keygen -l -E sha256 prints it,\n"
    "                    the format it was read in and, for minisign, signify,\n"
    "                    Tauri and a JWK's kid, its key id\n"
    "  --check           write nothing: exit 0 when output.h holds the header\n"
    "                    these keys give (CRLF or a byte order mark aside), 1\n"
    "                    when it is out of date, saying what differs, 2 when\n"
    "                    the check cannot be made\n"
    "  --list FILE...    write nothing: print one line for each key of the key\n"
    "                    files and of the headers that pembake wrote, in order:\n"
    "                    NAME SHA256:... HEX [KEYID], one space between, the\n"
    "                    key id last, in printable ASCII (\\xNN for other\n"
    "                    bytes); a header keeps key ids only under\n"
    "                    --fingerprints. Exit 0, or 1 at the first file that is\n"
    "                    no key file and no header that pembake wrote\n"
    "  -h, --help        print this help and exit\n"
    "  --version         print the version and exit\n"
    "  --                end the options and the response files, so that the\n"
    "                    output path may begin with - and any path with @\n"
    "\n"
    "An argument @FILE before any -- stands for the lines of FILE, a response\n"
    "file, for more keys than a command line holds: one argument a line, UTF-8,\n"
    "LF or CRLF, empty lines skipped, no quoting. Each line is taken as it is, so\n"
    "a response file names no other. @@x stands for an argument @x.\n"
    "\n"
    "Exit status: 0 when the header was written or already held the same bytes,\n"
    "1 on any error; the old header is then left as it was. Under --check, 2 on\n"
    "any error, 1 only for an output that is out of date.\n";

namespace {

// Words that C++17 reserves, and those that C++20 adds, which cannot name a
// namespace: the header compiles as C++20 too.
// clang-format off
constexpr std::string_view kKeywords[] = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
    "case", "catch", "char", "char16_t", "char32_t", "class", "compl", "const", "const_cast",
    "constexpr", "continue", "decltype", "default", "delete", "do", "double", "dynamic_cast",
    "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if",
    "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr",
    "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast",
    "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct",
    "switch", "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid",
    "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while",
    "xor", "xor_eq",
    "char8_t", "concept", "consteval", "constinit", "co_await", "co_return", "co_yield", "requires",
};
// clang-format on

// The lowercase macros that GCC and Clang predefine in their GNU modes, such as
// CMake's default -std=gnu++17, where they would rewrite the header's
// namespace. Found by comparing `-dM -E -x c++ /dev/null` under -std=gnu++17
// with -std=c++17: g++ 12 on x86_64 Linux, and clang 14 with -target for
// x86_64, i386, aarch64, arm, mips, sparc, powerpc, riscv and s390x Linux,
// Android, Darwin, Windows (gnu and msvc), FreeBSD, OpenBSD, NetBSD and Solaris.
constexpr std::string_view kGnuModeMacros[] = {"i386", "linux", "mips", "sparc", "sun", "unix"};

// The options that take no value, and what each turns on.
struct Flag {
    std::string_view name;
    // Points at the CommandLine field to set, so that one line in the parser serves each switch.
    bool CommandLine::*member;
};
// A new switch without a value needs only a CommandLine field and a row here to be parsed. --help
// and --version are handled apart because they end the parsing, and --namespace because it takes a
// value.
constexpr Flag kFlags[] = {
    {"--allow-test-keys", &CommandLine::allowTestKeys},
    {"--bytes", &CommandLine::bytes},
    {"--check", &CommandLine::check},
    {"--fingerprints", &CommandLine::fingerprints},
    {"--list", &CommandLine::list},
};

template <typename Table>
bool IsIn(const Table& table, std::string_view word) {
    return std::find(std::begin(table), std::end(table), word) != std::end(table);
}

bool IsIdentifier(std::string_view word) {
    // Written as ASCII ranges rather than with isalpha, so the locale has no say and the bytes of
    // a UTF-8 letter are refused. A namespace is therefore held to ASCII, though key names may use
    // other scripts.
    const auto isLetter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // The empty test must come first, since front() on an empty view is undefined. It also refuses
    // the empty components that IsNamespaceName can cut out.
    if (word.empty() || !isLetter(word.front())) return false;
    if (!std::all_of(word.begin(), word.end(), [&](char c) { return isLetter(c) || isDigit(c); }))
        return false;
    return !IsIn(kKeywords, word);
}

// Reserved to the implementation wherever it is used.
bool IsReserved(std::string_view word) {
    // A double underscore counts anywhere, as in a__b; an underscore with a capital counts here
    // only at the start, as in _Key.
    return word.find("__") != std::string_view::npos ||
           (word.size() > 1 && word[0] == '_' && word[1] >= 'A' && word[1] <= 'Z');
}

// A component that the header can be declared in. A namespace std is the
// implementation's at the top, and elsewhere the header's std:: would find it;
// a top-level main clashes with the program's main function.
bool IsNamespaceComponent(std::string_view word, bool first) {
    // The position matters for main alone: "main" is refused and "keys::main" passes, while
    // "keys::std" fails as "std" does.
    return IsIdentifier(word) && !IsReserved(word) && word != "std" && !(first && word == "main") &&
           !IsIn(kGnuModeMacros, word);
}

// One or more components joined by "::".
bool IsNamespaceName(std::string_view text) {
    // Each round tests the text up to the next "::" and cuts it off. "a::b" tests a with first
    // true, then b with first false. "a::" leaves an empty last component and "a:::b" leaves ":b",
    // and both are refused.
    for (bool first = true;; first = false) {
        const std::size_t separator = text.find("::");
        // Without a separator the position is npos, and substr then takes all that is left, so the
        // last component is tested before the return below.
        if (!IsNamespaceComponent(text.substr(0, separator), first)) return false;
        if (separator == std::string_view::npos) return true;
        text.remove_prefix(separator + 2);
    }
}

// Before the output path, an argument that begins with '-' is an option, but
// for a lone "-", which is an output path: standard output.
bool IsOptionLike(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

std::runtime_error UnknownOption(const std::string& option) {
    // The usage line's closing newline is cut off, so this message ends without one, like the
    // others thrown here.
    return std::runtime_error("unknown option: " + option + "\n" +
                              std::string(kUsage.substr(0, kUsage.size() - 1)));
}

std::runtime_error InvalidNamespace(const std::string& name) {
    return std::runtime_error("invalid namespace: " + name);
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine commandLine;
    bool namespaceGiven = false;
    std::size_t i = 0;
    // Stops at the first argument that is not option-like, which is the output path. From there on
    // even "--check" is a path.
    for (; i < args.size() && IsOptionLike(args[i]); ++i) {
        const std::string& option = args[i];
        if (option == "--") {
            // The break skips the loop's own increment, so "--" is stepped over here; otherwise it
            // would become the first path.
            ++i;
            break;
        }
        if (option == "--help" || option == "-h") {
            commandLine.help = true;
            // Returns at once, so later arguments are not examined and cannot cause an error. A
            // bad option before this one has already thrown.
            return commandLine;
        }
        if (option == "--version") {
            commandLine.version = true;
            return commandLine;
        }
        const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                       [&](const Flag& flag) { return flag.name == option; });
        if (flag != std::end(kFlags)) {
            // Setting a switch twice has no further effect, unlike --namespace, which may be given
            // once.
            commandLine.*(flag->member) = true;
            continue;
        }
        std::string name;
        if (option == "--namespace") {
            // A trailing --namespace is reported as an invalid empty name; without this test the
            // next line would read past the end of args.
            if (i + 1 == args.size()) throw InvalidNamespace("");
            // The next argument is taken as the value whatever it looks like. In "--namespace
            // --check" the name is "--check", which IsNamespaceName then refuses.
            name = args[++i];
        } else if (StartsWith(option, "--namespace=")) {
            // "--namespace=" alone gives an empty name, which the check below refuses.
            name = option.substr(std::string_view("--namespace=").size());
        } else {
            throw UnknownOption(option);
        }
        // A second --namespace is an error even when it repeats the same name. It is tested before
        // the name, so this message wins when the second name is invalid too.
        if (namespaceGiven) throw std::runtime_error("--namespace given more than once");
        if (!IsNamespaceName(name)) throw InvalidNamespace(name);
        namespaceGiven = true;
        commandLine.nameSpace = name;
    }
    // i now stands at the output path, or at args.size() when there is none, which leaves paths
    // empty. The number of paths is not checked here, so a caller must do that before it takes the
    // first as the output.
    commandLine.paths.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
    return commandLine;
}

// Needed because a throwing ParseCommandLine returns no CommandLine, while the help text promises
// status 2 for errors under --check. Unknown options are stepped over, so "--bogus --check" still
// gives true, and so is --help, where the parser would stop.
bool AsksForCheck(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size() && IsOptionLike(args[i]) && args[i] != "--"; ++i) {
        if (args[i] == "--check") return true;
        // Steps over the value as the parser does, so that "--namespace --check" does not count as
        // asking for a check. The "--namespace=NAME" form is one argument and needs no step.
        if (args[i] == "--namespace") ++i;
    }
    return false;
}

}  // namespace pembake
