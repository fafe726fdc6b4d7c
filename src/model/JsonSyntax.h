#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <string_view>

// JSON's syntax checked by hand, for saying in plain words where a text that a parser rejected
// goes wrong.
namespace JsonSyntax {

// Whether the text is exactly one JSON number.
bool isNumber(std::string_view text);

// The first syntax fault, as "line L, column C: what is wrong." (1-based, columns in characters);
// nothing when the text is JSON. For a text with no closing quote it is where the text begins.
std::optional<QString> firstFault(QByteArrayView text);

} // namespace JsonSyntax
