// The new-graph wizard's answers checked, and the data file and gnuplot
// script made from the chosen dataset columns.
#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace vk::fe {

struct NewGraphAnswers {
  int graph_type = 1;  // 1 two-dimensional, 2 three-dimensional
  int line_style = 1;  // 1 points, 2 lines, 3 linespoints, 4 impulses, 5 boxes
  QStringList chosen;  // the variables in order, the X axis first
  int begin = 1, end = 0;
  bool add_to_workspace = true;
};

// Finish's checks in order: the first failure's message, empty when the
// answers pass. The two sample texts are read as atoi reads them and stored
// in answers; max_observations < 0 turns the upper-bound checks off.
QString CheckNewGraphAnswers(NewGraphAnswers& answers, const QString& begin_text,
                             const QString& end_text, int max_observations);

// "W0<k>.vkd" and "W0<k>.gnu".
QString NewGraphDataName(int k);
QString NewGraphScriptName(int k);

// The data file: for a two-dimensional graph a line of the chosen headers,
// then rows begin to end (1-based data rows) of the chosen columns in chosen
// order, each item followed by three blanks, each line ended by CR LF. rows
// holds the data rows; columns[i] is the index in a row of chosen name i.
std::string NewGraphDataText(const NewGraphAnswers& answers, const std::vector<QStringList>& rows,
                             const std::vector<int>& columns);

// The gnuplot script, lines ended by CR LF. Headings are written as gnuplot
// strings with quotes and backslashes escaped and backquotes made harmless.
std::string NewGraphScript(const NewGraphAnswers& answers, const QString& data_name);

// A heading as the text between double quotes of a gnuplot string.
std::string EscapedHeading(const QString& heading);

}  // namespace vk::fe
