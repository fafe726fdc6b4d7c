#include "CardExtractor.h"

#include "AppConfig.h"

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

// Far above the largest flashcard set a page shows, far below what would strain the app.
constexpr qsizetype largestAnswer = 16 * 1024 * 1024;

// The script's steps in order: cleaning, the pair rule, the four strategies (each only while the
// ones before found nothing), the title with one site suffix removed, the blocked test on the raw
// title and the start of the body. %1 is the brand, escaped for a regular expression inside a
// JavaScript string.
constexpr char16_t scriptTemplate[] = uR"js((() => {
const clean = text => String(text ?? '').replace(/\s+/g, ' ').trim();
const cards = [];
const add = (front, back) => {
  const f = clean(front), b = clean(back);
  if (f !== '' && b !== '' && f !== b) cards.push({front: f, back: b});
};
const terms = Array.from(document.querySelectorAll('.TermText, [class*="TermText"]'));
if (terms.length >= 2)
  for (let i = 0; i + 1 < terms.length; i += 2) add(terms[i].innerText, terms[i + 1].innerText);
if (cards.length === 0)
  for (const block of document.querySelectorAll('.card, .flashcard, [class*="flashcard"]')) {
    const front = block.querySelector('[class*="question"], [class*="front"], [class*="term"]');
    const back = block.querySelector('[class*="answer"], [class*="back"], [class*="definition"]');
    if (front && back) add(front.innerText, back.innerText);
  }
if (cards.length === 0)
  for (const list of document.querySelectorAll('dl'))
    for (const term of list.querySelectorAll('dt')) {
      const next = term.nextElementSibling;
      if (next && next.tagName === 'DD') add(term.innerText, next.innerText);
    }
if (cards.length === 0)
  for (const table of document.querySelectorAll('table'))
    for (const row of table.querySelectorAll('tr')) {
      const cells = row.querySelectorAll('td');
      if (cells.length === 2) add(cells[0].innerText, cells[1].innerText);
    }
const suffix = new RegExp('\\s*(?:Flashcards\\s*\\|\\s*Quizlet|\\|\\s*Quizlet|- Brainscape|\\|\\s*%1)\\s*$', 'i');
const title = clean(document.title).replace(suffix, '');
const start = document.body ? String(document.body.innerText ?? '').slice(0, 400) : '';
const blocked = /captcha|press\s*&\s*hold|access denied/i.test(document.title + ' ' + start);
return JSON.stringify({title, count: cards.length, cards, blocked});
})())js";

// A brand as a literal inside a regular expression that is itself inside a single-quoted
// JavaScript string: every character but an ASCII letter or digit goes in as a \\uXXXX escape,
// so no brand can end the string or change the pattern.
QString brandPattern(const QString &brand)
{
    QString pattern;
    for (const QChar unit : brand) {
        const char16_t code = unit.unicode();
        if ((code >= u'a' && code <= u'z') || (code >= u'A' && code <= u'Z') ||
            (code >= u'0' && code <= u'9'))
            pattern.append(unit);
        else
            pattern.append(u"\\\\u"_s + QString::number(uint(code), 16).rightJustified(4, u'0'));
    }
    return pattern;
}

QString text(const nlohmann::json &value)
{
    const auto &bytes = value.get_ref<const std::string &>();
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

namespace CardExtractor {

QString thirdSiteBrand()
{
    return AppConfig::setting("QUILLET_THIRD_SITE_BRAND", QUILLET_DEFAULT_THIRD_SITE_BRAND);
}

QString script()
{
    return script(thirdSiteBrand());
}

QString script(const QString &brand)
{
    return QString::fromUtf16(scriptTemplate).arg(brandPattern(brand));
}

std::optional<Result> decode(QByteArrayView json)
{
    if (json.size() > largestAnswer)
        return std::nullopt;
    const nlohmann::json root = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
    if (!root.is_object() || root.size() != 4)
        return std::nullopt;
    const auto title = root.find("title");
    const auto count = root.find("count");
    const auto cards = root.find("cards");
    const auto blocked = root.find("blocked");
    if (title == root.end() || !title->is_string() || count == root.end() || !count->is_number_integer() ||
        cards == root.end() || !cards->is_array() || blocked == root.end() || !blocked->is_boolean())
        return std::nullopt;

    Result result{text(*title), count->get<qint64>(), {}, blocked->get<bool>()};
    for (const nlohmann::json &card : *cards) {
        if (!card.is_object() || card.size() != 2)
            return std::nullopt;
        const auto front = card.find("front");
        const auto back = card.find("back");
        if (front == card.end() || !front->is_string() || back == card.end() || !back->is_string())
            return std::nullopt;
        result.cards.append(Card{text(*front), text(*back)});
    }
    if (result.count != result.cards.size())
        return std::nullopt;
    return result;
}

} // namespace CardExtractor
