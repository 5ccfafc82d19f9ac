/*
 * Turns the "|"-separated filter into chooser filters and runs either the test hook or Qt's open
 * or save chooser. Request builds the FileDialogRequest that both paths see. DoModal keeps the
 * path for GetPathName and returns IDOK only when the path is not empty.
 */
#include "platform/ui/FileDialog.h"

#include <QFileDialog>
#include <QStringList>

#include "platform/ui/Wnd.h"
#include "platform/ui/qt/QtText.h"

namespace {

FileDialogHook& Hook() {
    static FileDialogHook hook;
    return hook;
}

// Only parts followed by a bar are kept: "a|b||" gives "a", "b", "", and any text after the last
// bar is dropped.
std::vector<std::string> SplitBars(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t bar; (bar = text.find('|', start)) != std::string::npos; start = bar + 1)
        parts.push_back(text.substr(start, bar - start));
    return parts;
}

// "PEM (*.pem;*.crt)" and "*.pem;*.crt" give "PEM (*.pem *.crt)": the
// chooser reads the patterns from the parentheses, separated by spaces.
std::string ChooserFilter(const std::string& label, std::string patterns) {
    const std::size_t paren = label.find(" (");
    std::string name = paren == std::string::npos ? label : label.substr(0, paren);
    for (char& c : patterns)
        if (c == ';') c = ' ';
    // Only the exact pattern string "*.*" becomes "*".
    if (patterns == "*.*") patterns = "*";
    return name + " (" + patterns + ")";
}

}  // namespace

void SetFileDialogHookForTesting(FileDialogHook hook) {
    Hook() = std::move(hook);
}

CFileDialog::CFileDialog(BOOL openFileDialog, const char*, const char* fileName, DWORD,
                         const char* filter, CWnd* parent)
    : m_open(openFileDialog != FALSE),
      m_fileName(fileName ? fileName : ""),
      m_filter(filter ? filter : ""),
      m_parent(parent) {}

FileDialogRequest CFileDialog::Request() const {
    FileDialogRequest request{m_open, m_fileName, {}};
    const std::vector<std::string> parts = SplitBars(m_filter);
    // Pairs are taken while the label is not empty, so the empty part from "||" ends the list, and
    // a last label without patterns is dropped. The header's example splits into five parts and
    // gives two filters.
    for (std::size_t i = 0; i + 1 < parts.size() && !parts[i].empty(); i += 2)
        request.filters.push_back(ChooserFilter(parts[i], parts[i + 1]));
    return request;
}

INT_PTR CFileDialog::DoModal() {
    const FileDialogRequest request = Request();
    std::optional<std::string> chosen;
    // When a hook is set, it answers in place of Qt's chooser.
    if (Hook()) {
        chosen = Hook()(request);
    } else {
        QStringList filters;
        for (const std::string& f : request.filters) filters << ToQString(f);
        QWidget* parent = m_parent ? m_parent->GetWidget() : nullptr;
        const QString start = ToQString(request.initialPath);
        // Qt separates filters with ";;".
        const QString filter = filters.join(";;");
        const QString path = m_open
                                 ? QFileDialog::getOpenFileName(parent, QString(), start, filter)
                                 : QFileDialog::getSaveFileName(parent, QString(), start, filter);
        if (!path.isEmpty()) chosen = ToUtf8(path);
    }
    // Cancel, or an empty path from the hook, gives IDCANCEL and leaves any earlier m_path as it
    // was.
    if (!chosen || chosen->empty()) return IDCANCEL;
    m_path = *chosen;
    return IDOK;
}
