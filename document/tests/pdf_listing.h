#pragma once

// Reading what poppler's tools say of a PDF, for the tests that make one.

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <utility>

namespace kelvora::testing {

// What the program prints, standard output and error together.
inline QString Run(const QString& program, const QStringList& args, int* status = nullptr) {
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, args);
  process.waitForFinished(30000);
  if (status) *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return QString::fromUtf8(process.readAll());
}

// The faces pdffonts lists, each with its "emb" cell. The table is read by
// the columns' positions, which its rule of dashes gives: a face's name and
// type may hold blanks, and "sub" and "uni" say yes or no too.
inline QList<std::pair<QString, QString>> EmbeddedCells(const QString& listing) {
  const QStringList lines = listing.split(QChar('\n'), Qt::SkipEmptyParts);
  if (lines.size() < 2) return {};
  const QString& rule = lines[1];
  QList<std::pair<qsizetype, qsizetype>> columns;  // start, length
  for (qsizetype at = 0; (at = rule.indexOf(QChar('-'), at)) >= 0;) {
    qsizetype end = at;
    while (end < rule.size() && rule[end] == QChar('-')) ++end;
    columns.append({at, end - at});
    at = end;
  }
  if (columns.size() < 4) return {};
  QList<std::pair<QString, QString>> faces;
  for (const QString& row : lines.mid(2)) {
    faces.append({row.mid(columns[0].first, columns[0].second).trimmed(),
                  row.mid(columns[3].first, columns[3].second).trimmed()});
  }
  return faces;
}

}  // namespace kelvora::testing
