/*
 * Looks for the first --version or --help in argv, writes that option's text, and turns the
 * stream's state after writing into an exit status. With neither option present it writes nothing,
 * and the caller goes on to open the window. Only the help text follows the message locale.
 */
#include "app/InfoOption.h"

#include <cstdlib>
#include <string_view>

#include "app/Version.h"

namespace {

enum class Option { kNone, kVersion, kHelp };

Option FindOption(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        // A null entry ends the scan even when argc counts further, so argv is never read past it.
        if (argv[i] == nullptr) break;
        const std::string_view arg(argv[i]);
        // The earlier of the two options wins: "--help --version" prints the help.
        if (arg == "--version") return Option::kVersion;
        if (arg == "--help") return Option::kHelp;
    }
    return Option::kNone;
}

// The locale that messages follow, by POSIX precedence: the first of these
// that is set and not empty.
bool MessagesAreJapanese() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // The first set, non-empty variable decides alone: LC_ALL=C with LANG=ja_JP gives English.
        // The prefix test accepts both "ja" and "ja_JP.UTF-8".
        if (value != nullptr && *value != '\0') return std::string_view(value).starts_with("ja");
    }
    return false;
}

// Printed the same in every locale.
void WriteVersion(std::ostream& out) {
    out << "kelmar32 (kelmar) " << kKelmarVersion << "\n"
        << "Copyright (c) 2026 kelmar maintainers\n"
        << "License: MIT <https://opensource.org/license/mit>\n"
        << "This is free software: you are free to change and redistribute it.\n"
        << "There is NO WARRANTY, to the extent permitted by law.\n";
}

void WriteHelp(std::ostream& out) {
    if (MessagesAreJapanese()) {
        out << "使い方: kelmar32 [--version | --help]\n"
            << "ネットワーク死活監視のウィンドウを開きます。設定はカレントディレクトリの\n"
            << "KELMAR32.INI に保存します(メニューから起動すると ~/.config/kelmar)。\n"
            << "\n"
            << "  --version  バージョンとライセンスを表示して終了します\n"
            << "  --help     この説明を表示して終了します\n"
            << "\n"
            << "ほかの引数は無視します。詳しくは man kelmar32 と\n"
            << "/usr/share/doc/kelmar/guide.ja.md.gz を参照してください。\n";
        return;
    }
    out << "Usage: kelmar32 [--version | --help]\n"
        << "Opens the network availability monitor's window. The settings are kept in\n"
        << "KELMAR32.INI in the current directory (~/.config/kelmar when started from\n"
        << "the menu).\n"
        << "\n"
        << "  --version  print the version and the licence, then exit\n"
        << "  --help     print this help, then exit\n"
        << "\n"
        << "Any other argument is ignored. See man kelmar32 and\n"
        << "/usr/share/doc/kelmar/guide.en.md.gz.\n";
}

}  // namespace

std::optional<int> RunInfoOption(int argc, const char* const* argv, std::ostream& out) {
    switch (FindOption(argc, argv)) {
        case Option::kNone:
            return std::nullopt;
        case Option::kVersion:
            WriteVersion(out);
            break;
        case Option::kHelp:
            WriteHelp(out);
            break;
    }
    // Flushing first makes a failed write of buffered text show in good(), so it is reported as
    // status 1.
    out.flush();
    return out.good() ? 0 : 1;
}
