#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace pelgor {

// Splits a text into the fields a list-input statement sees: fields end at a
// comma or a line end (CR LF, CR or LF), spaces around a field do not count, and
// a field in double quotes runs to the closing quote (line ends and commas
// included), anything after the quote up to the separator being dropped. An
// empty line is an empty field.
class FieldReader {
  public:
    explicit FieldReader(const QByteArray& bytes) : text_(bytes) {}

    // The next field, or nothing once the text has ended before it.
    std::optional<QByteArrayView> next();

  private:
    QByteArrayView text_;
    qsizetype pos_ = 0;
};

// A number field: nothing (or only spaces) counts as 0, anything else must be a
// whole number text, [+-] digits [. digits] [E|D [+-] digits]. A value too
// large for a double gives nothing; too small a one gives 0.
std::optional<double> numberField(QByteArrayView field);

// A number field that a single-precision value can hold; infinities and values
// beyond the largest float give nothing.
std::optional<float> singleField(QByteArrayView field);

// #TRUE# or #FALSE# (in any case), or a number field, true when not zero.
std::optional<bool> booleanField(QByteArrayView field);

// The number the start of a text spells, after any leading blanks; 0 when it
// spells none.
double leadingNumber(QByteArrayView text);

} // namespace pelgor
