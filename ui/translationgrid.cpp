#include "ui/translationgrid.h"

#include <map>

#include "ui/QuarixTranslation.h"

std::vector<TranslationRow> TranslationRows(const TQuarixTranslation& dictionary, const std::string& language,
                                            translation::LanguageFileRead* notWhole) {
  using translation::LanguageFileRead;
  // The texts as GetText gives them: the key for English; Dictionary for the
  // current language; the language's file for any other, and for the current
  // one when its file could not be loaded into Dictionary (which then holds
  // nothing of it).
  LanguageFileRead own;
  const translation::TextMap* texts = nullptr;
  if (language == dictionary.CurrentLanguage && language != "en" && dictionary.DictionaryLoad.Usable()) {
    own = dictionary.DictionaryLoad;
    texts = &dictionary.Dictionary;
  } else if (language != "en") {
    own = dictionary.ReadLanguage(language);
    texts = &own.Texts;
  }
  LanguageFileRead keys = dictionary.ReadLanguage("tr");
  std::vector<TranslationRow> rows;
  for (const auto& entry : keys.Texts) {
    const std::string& key = entry.first;
    std::string text = key;
    if (texts)
      if (const auto t = texts->find(key); t != texts->end()) text = t->second;
    rows.push_back({key, key, text});
  }
  if (rows.empty()) rows.push_back({});
  if (notWhole) {
    *notWhole = !own.Usable() ? std::move(own) : !keys.Usable() ? std::move(keys) : LanguageFileRead{};
    if (notWhole->Usable()) notWhole->State = LanguageFileRead::Whole;
    notWhole->Texts.clear();
  }
  return rows;
}

bool StoreTranslationRows(TQuarixTranslation& dictionary, const std::string& language,
                          const std::vector<TranslationRow>& rows, translation::LanguageFileRead* notWhole) {
  std::map<std::string, std::string> texts;
  for (const TranslationRow& row : rows)
    if (!row.Key.empty()) texts[row.Key] = row.Text;
  return dictionary.SaveLanguageTexts(language, texts, notWhole);
}

std::string TrimmedKey(const std::string& text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}
