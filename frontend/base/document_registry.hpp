// Documents by kind: the open document windows of the program, and the
// commands that every kind of document answers (the Edit and File commands
// act on the document that has the focus). Windows of any folder register
// their documents here and never reach into the main frame.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

namespace vk::fe {

enum class DocumentKind { Script, TextOutput, FormattedOutput, Console, Grid, Graph, Query };

const char* document_kind_name(DocumentKind kind);

// What the Edit and File menus ask of a document. A command a document does
// not offer stays disabled while the document has the focus.
class DocumentCommands {
 public:
  virtual ~DocumentCommands() = default;
  virtual DocumentKind documentKind() const = 0;
  virtual bool canUndo() const { return false; }
  virtual void undoCommand() {}
  virtual bool canRedo() const { return false; }
  virtual void redoCommand() {}
  virtual bool canCut() const { return false; }
  virtual void cutCommand() {}
  virtual bool canCopy() const { return false; }
  virtual void copyCommand() {}
  virtual bool canPaste() const { return false; }
  virtual void pasteCommand() {}
  virtual bool canSelectAll() const { return false; }
  virtual void selectAllCommand() {}
  virtual bool canClearAll() const { return false; }
  virtual void clearAllCommand() {}
  virtual bool canSave() const { return false; }
  virtual bool saveCommand() { return false; }
  virtual bool saveAsCommand() { return false; }
  virtual bool canPrint() const { return false; }
  // Prints with the print dialog; title: the window's caption.
  virtual bool printCommand(const QString& title) { return false; }
  virtual bool canPrintPreview() const { return false; }
  virtual void printPreviewCommand() {}
  // Workspace > Add Item to Workspace > Active Document, for the documents
  // that add themselves (graphs and datasets).
  virtual bool canAddToWorkspace() const { return false; }
  virtual bool addToWorkspaceCommand() { return false; }
  virtual QString documentTitle() const = 0;
};

// Shows a document's title on its window (and the window's frame), with "*"
// at the end while the document is modified.
void show_document_title(QWidget* window, const QString& title, bool modified);

// The DocumentCommands of a widget or of the nearest parent that has them.
DocumentCommands* document_commands_of(QWidget* widget);

class DocumentRegistry : public QObject {
  Q_OBJECT
 public:
  using Opener = std::function<QWidget*()>;

  explicit DocumentRegistry(QObject* parent = nullptr) : QObject(parent) {}

  // How a new document of a kind is opened (the main frame registers the windows).
  void setOpener(DocumentKind kind, Opener opener) { openers_[kind] = std::move(opener); }
  bool hasOpener(DocumentKind kind) const {
    auto it = openers_.find(kind);
    return it != openers_.end() && it->second;
  }
  QWidget* open(DocumentKind kind);
  // Brings a document window to the front (the main frame registers how).
  void setActivator(std::function<void(QWidget*)> activator) { activator_ = std::move(activator); }
  void activate(QWidget* document) {
    if (activator_ && document) activator_(document);
  }

  // Every document window registers itself; it leaves when it is destroyed.
  void add(DocumentKind kind, QWidget* document);
  QList<QWidget*> documents(DocumentKind kind) const;
  bool kindOf(const QWidget* document, DocumentKind* kind) const;

 signals:
  void documentAdded(QWidget* document);

 private:
  std::map<DocumentKind, Opener> openers_;
  std::function<void(QWidget*)> activator_;
  std::vector<std::pair<DocumentKind, QPointer<QWidget>>> documents_;
};

}  // namespace vk::fe
