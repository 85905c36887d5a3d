#pragma once
#include <QObject>

class QMainWindow;

namespace qz {

class ActionPagesPanel;
class EditorDocument;
class IMessages;
class KeypadSession;

// The library commands of the window: the IR and RS232 library editors, opened on the library
// and function the page shows, and "Update actions from libraries".
class LibraryCommands : public QObject {
    Q_OBJECT
  public:
    // `window` parents the editors and shows the status lines.
    LibraryCommands(EditorDocument& document, KeypadSession& session, ActionPagesPanel& pages,
                    IMessages* messages, QMainWindow& window);

    void setMessages(IMessages* messages) { m_messages = messages; }

    void openIrEditor();
    void openRs232Editor();
    // A library file given to the program (opened from the desktop): its editor on it, when it
    // lies in the library folder; false, with a message, when it does not.
    bool openLibraryFile(const QString& path);
    // Whether the file is an IR or RS232 library (by its extension).
    static bool IsLibraryFile(const QString& path);
    void updateFromLibraries();

  private:
    void openIrEditorOn(const QString& lib, const QString& function);
    void openRs232EditorOn(const QString& lib, const QString& function);

    EditorDocument& m_document;
    KeypadSession& m_session;
    ActionPagesPanel& m_pages;
    IMessages* m_messages;
    QMainWindow& m_window;
};

} // namespace qz
