#pragma once
// An error raised on purpose with a sentence for the user: a value that is refused, a file that
// cannot be used. The sentence is what the user reads (English, which the literal table
// translates, or translated already); what() is the technical text the log gets.

#include <QString>

#include <stdexcept>
#include <string>

namespace quarlo {

class UserError : public std::runtime_error {
public:
    explicit UserError(const QString& sentence) : UserError(sentence, sentence.toStdString()) {}
    UserError(const QString& sentence, const std::string& technical)
        : std::runtime_error(technical), sentence_(sentence) {}

    const QString& sentence() const { return sentence_; }

private:
    QString sentence_;
};

}  // namespace quarlo
