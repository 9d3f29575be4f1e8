/*
 * Keeps a list of open documents with their kinds, and finds the commands and titles that go with
 * a document's widget. Documents enter through add, and both lookups walk the same list. Its
 * guarded pointers turn null when a widget is destroyed, so dead entries stay but are skipped.
 */
#include "frontend/base/document_registry.hpp"

namespace vk::fe {

const char* document_kind_name(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::Script:
      return "Script";
    case DocumentKind::TextOutput:
      return "Output";
    case DocumentKind::FormattedOutput:
      return "Formatted output";
    case DocumentKind::Console:
      return "Console";
    case DocumentKind::Grid:
      return "Data";
    case DocumentKind::Graph:
      return "Graph";
    case DocumentKind::Query:
      return "Query";
  }
  return "";
}

void show_document_title(QWidget* window, const QString& title, bool modified) {
  QString shown = title;
  // "a" becomes "a*", while "a*" and an empty title stay as they are.
  if (modified && !shown.isEmpty() && !shown.endsWith('*')) shown += '*';
  if (shown == window->windowTitle()) return;
  window->setWindowTitle(shown);
  if (window->parentWidget()) window->parentWidget()->setWindowTitle(shown);
}

DocumentCommands* document_commands_of(QWidget* widget) {
  // DocumentCommands is no QWidget, so only a run-time cast can find it on each ancestor.
  for (QWidget* w = widget; w; w = w->parentWidget())
    if (auto* d = dynamic_cast<DocumentCommands*>(w)) return d;
  return nullptr;
}

QWidget* DocumentRegistry::open(DocumentKind kind) {
  auto it = openers_.find(kind);
  return it == openers_.end() ? nullptr : it->second();
}

void DocumentRegistry::add(DocumentKind kind, QWidget* document) {
  // A document already listed keeps its first kind, and no second signal goes out.
  if (!document || kindOf(document, nullptr)) return;
  // Stored before the signal, so directly connected slots already find it through kindOf.
  documents_.emplace_back(kind, document);
  emit documentAdded(document);
}

QList<QWidget*> DocumentRegistry::documents(DocumentKind kind) const {
  QList<QWidget*> out;
  for (const auto& [k, w] : documents_)
    if (k == kind && w) out << w.data();
  return out;
}

bool DocumentRegistry::kindOf(const QWidget* document, DocumentKind* kind) const {
  // The null test keeps a null document from matching a destroyed entry.
  for (const auto& [k, w] : documents_)
    if (w && w.data() == document) {
      if (kind) *kind = k;
      return true;
    }
  return false;
}

}  // namespace vk::fe
