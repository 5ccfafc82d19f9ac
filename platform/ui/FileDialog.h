// The file chooser: the operator picks a file to open (or a name to save).
// Tests see every chooser through a hook and answer it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

class CWnd;
using INT_PTR = std::intptr_t;

inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

struct FileDialogRequest {
    bool open = true;
    std::string initialPath;  // the file name the chooser starts from
    // Filters as the chooser shows them: "PEM (*.pem *.crt)", ...
    std::vector<std::string> filters;
};

// Returns the chosen path, or none for Cancel.
using FileDialogHook = std::function<std::optional<std::string>(const FileDialogRequest&)>;
void SetFileDialogHookForTesting(FileDialogHook hook);

class CFileDialog {
public:
    // An open chooser always wants an existing file; flags add nothing.
    // filter: pairs of text and patterns, "|"-separated and ended by "||":
    // "PEM (*.pem;*.crt)|*.pem;*.crt|すべてのファイル (*.*)|*.*||".
    explicit CFileDialog(BOOL openFileDialog, const char* defaultExt = nullptr,
                         const char* fileName = nullptr, DWORD flags = 0,
                         const char* filter = nullptr, CWnd* parent = nullptr);

    // IDOK with a path chosen, else IDCANCEL.
    INT_PTR DoModal();
    std::string GetPathName() const { return m_path; }

private:
    FileDialogRequest Request() const;

    bool m_open;
    std::string m_fileName;
    std::string m_filter;
    CWnd* m_parent;
    std::string m_path;
};
