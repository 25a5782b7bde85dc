#include "model/log.h"

// Off unless the logging rules turn it on: a board started by hand stays readable.
Q_LOGGING_CATEGORY(wbVerbose, "wb.verbose", QtInfoMsg)

#include <QRegularExpression>

QString logExcerpt(const std::string& text) {
  size_t cut = std::min(text.size(), kLogExcerptBytes);
  // Back off to the start of a UTF-8 character.
  while (cut < text.size() && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
    --cut;
  }
  QString out = QString::fromUtf8(text.data(), static_cast<qsizetype>(cut));
  static const QRegularExpression password(QStringLiteral(R"((://[^:/@\s"]*:)[^@/\s"]*@)"));
  out.replace(password, QStringLiteral("\\1***@"));
  if (cut < text.size()) out += QStringLiteral("… (%1 bytes)").arg(text.size());
  return out;
}
