/*
 * Compiles an XSLT style sheet and runs XML pieces through it with libxslt, giving back HTML text.
 * Load or LoadFromText must succeed before Transform yields anything, and each load drops the
 * previous sheet first. Impl holds one set of security preferences that governs both stages: it is
 * made the library default for compiling the sheet and is set on the context of each
 * transformation. Engine text in Latin-1 has to pass through latin1_to_utf8 first, because
 * Transform reads its input as UTF-8.
 */
#include "frontend/editor/xml_transform.hpp"

#include <libxml/parser.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

namespace vk::fe {

extern const char* const kBuiltInStyleSheet;  // generated from resources/VOSKETX.xsl

namespace {

void quiet(void*, const char*, ...) {}

// Reading and writing files, creating folders and the network: all forbidden.
xsltSecurityPrefsPtr locked_prefs() {
  xsltSecurityPrefsPtr p = xsltNewSecurityPrefs();
  for (auto option :
       {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
        XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK})
    xsltSetSecurityPrefs(p, option, xsltSecurityForbid);
  return p;
}

// The parser fetches nothing over the network, and CDATA sections become ordinary text nodes for
// the templates.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;

}  // namespace

struct OutputStyleSheet::Impl {
  xsltSecurityPrefsPtr prefs = nullptr;
  xsltStylesheetPtr sheet = nullptr;
  Impl() {
    // These handlers belong to the libraries, not to this object, so other users of libxml2 and
    // libxslt fall silent too; failures show only in return values.
    xmlSetGenericErrorFunc(nullptr, quiet);
    xsltSetGenericErrorFunc(nullptr, quiet);
    prefs = locked_prefs();
    // The style sheet's own imports are governed by the default preferences.
    xsltSetDefaultSecurityPrefs(prefs);
  }
  ~Impl() {
    if (sheet) xsltFreeStylesheet(sheet);
    // An OutputStyleSheet made later may have replaced the default, so it is reset only while it
    // still points at the preferences about to be freed.
    if (xsltGetDefaultSecurityPrefs() == prefs) xsltSetDefaultSecurityPrefs(nullptr);
    xsltFreeSecurityPrefs(prefs);
  }
};

OutputStyleSheet::OutputStyleSheet() : impl_(std::make_unique<Impl>()) {}
OutputStyleSheet::~OutputStyleSheet() = default;

bool OutputStyleSheet::loaded() const { return impl_->sheet != nullptr; }

const char* OutputStyleSheet::BuiltIn() { return kBuiltInStyleSheet; }

bool OutputStyleSheet::LoadFromText(const std::string& xslt) {
  if (impl_->sheet) xsltFreeStylesheet(impl_->sheet);
  impl_->sheet = nullptr;
  xmlDocPtr doc = xmlReadMemory(xslt.data(), static_cast<int>(xslt.size()), "VOSKETX.xsl", nullptr,
                                kParseOptions);
  if (!doc) return false;
  impl_->sheet = xsltParseStylesheetDoc(doc);  // owns doc on success
  if (!impl_->sheet) xmlFreeDoc(doc);
  return impl_->sheet != nullptr;
}

bool OutputStyleSheet::Load(const std::string& path) {
  if (impl_->sheet) xsltFreeStylesheet(impl_->sheet);
  impl_->sheet = nullptr;
  xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, kParseOptions);
  if (!doc) return false;
  impl_->sheet = xsltParseStylesheetDoc(doc);
  if (!impl_->sheet) xmlFreeDoc(doc);
  return impl_->sheet != nullptr;
}

std::optional<std::string> OutputStyleSheet::Transform(const std::string& piece) const {
  if (!impl_->sheet) return std::nullopt;
  xmlDocPtr doc = xmlReadMemory(piece.data(), static_cast<int>(piece.size()), "piece.xml", "UTF-8",
                                kParseOptions);
  if (!doc) return std::nullopt;
  xsltTransformContextPtr ctxt = xsltNewTransformContext(impl_->sheet, doc);
  std::optional<std::string> html;
  if (ctxt && xsltSetCtxtSecurityPrefs(impl_->prefs, ctxt) == 0) {
    xmlDocPtr out = xsltApplyStylesheetUser(impl_->sheet, doc, nullptr, nullptr, nullptr, ctxt);
    // A stopped or failed run can still hand back a partial tree; the state check keeps that from
    // being taken for a result.
    if (out && ctxt->state == XSLT_STATE_OK) {
      xmlChar* text = nullptr;
      int len = 0;
      if (xsltSaveResultToString(&text, &len, out, impl_->sheet) == 0) {
        html = std::string(text ? reinterpret_cast<const char*>(text) : "",
                           static_cast<std::size_t>(len));
        xmlFree(text);
      }
    }
    if (out) xmlFreeDoc(out);
  }
  if (ctxt) xsltFreeTransformContext(ctxt);
  xmlFreeDoc(doc);
  return html;
}

// A byte below 0x80 is copied, a higher one becomes two: 0xAC gives 0xC0 | 2 = 0xC2, then 0x80 |
// 0x2C = 0xAC.
std::string latin1_to_utf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x80) {
      out += c;
    } else {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

}  // namespace vk::fe
