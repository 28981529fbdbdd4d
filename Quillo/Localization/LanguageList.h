#pragma once

// The 60 languages of the program, in the order of their English names (Chinese stands where
// "Chinese" falls), each as X(case, ISO 639-1 code, its name in itself, its English name). The
// interface languages and the translation targets are both made from this one list.
#define QUILLO_FOR_EACH_LANGUAGE(X)                                                                \
    X(afrikaans, u"af", u"Afrikaans", u"Afrikaans")                                                \
    X(albanian, u"sq", u"Shqip", u"Albanian")                                                      \
    X(arabic, u"ar", u"العربية", u"Arabic")                                                        \
    X(azerbaijani, u"az", u"Azərbaycan dili", u"Azerbaijani")                                      \
    X(basque, u"eu", u"Euskara", u"Basque")                                                        \
    X(belarusian, u"be", u"Беларуская", u"Belarusian")                                             \
    X(bengali, u"bn", u"বাংলা", u"Bengali")                                                        \
    X(bosnian, u"bs", u"Bosanski", u"Bosnian")                                                     \
    X(bulgarian, u"bg", u"Български", u"Bulgarian")                                                \
    X(catalan, u"ca", u"Català", u"Catalan")                                                       \
    X(simplifiedChinese, u"zh", u"中文", u"Chinese")                                               \
    X(croatian, u"hr", u"Hrvatski", u"Croatian")                                                   \
    X(czech, u"cs", u"Čeština", u"Czech")                                                          \
    X(danish, u"da", u"Dansk", u"Danish")                                                          \
    X(dutch, u"nl", u"Nederlands", u"Dutch")                                                       \
    X(english, u"en", u"English", u"English")                                                      \
    X(estonian, u"et", u"Eesti", u"Estonian")                                                      \
    X(finnish, u"fi", u"Suomi", u"Finnish")                                                        \
    X(french, u"fr", u"Français", u"French")                                                       \
    X(galician, u"gl", u"Galego", u"Galician")                                                     \
    X(german, u"de", u"Deutsch", u"German")                                                        \
    X(greek, u"el", u"Ελληνικά", u"Greek")                                                         \
    X(gujarati, u"gu", u"ગુજરાતી", u"Gujarati")                                                     \
    X(hebrew, u"he", u"עברית", u"Hebrew")                                                          \
    X(hindi, u"hi", u"हिन्दी", u"Hindi")                                                            \
    X(hungarian, u"hu", u"Magyar", u"Hungarian")                                                   \
    X(indonesian, u"id", u"Bahasa Indonesia", u"Indonesian")                                       \
    X(italian, u"it", u"Italiano", u"Italian")                                                     \
    X(japanese, u"ja", u"日本語", u"Japanese")                                                     \
    X(kannada, u"kn", u"ಕನ್ನಡ", u"Kannada")                                                         \
    X(kazakh, u"kk", u"Қазақ тілі", u"Kazakh")                                                     \
    X(korean, u"ko", u"한국어", u"Korean")                                                         \
    X(latvian, u"lv", u"Latviešu", u"Latvian")                                                     \
    X(lithuanian, u"lt", u"Lietuvių", u"Lithuanian")                                               \
    X(macedonian, u"mk", u"Македонски", u"Macedonian")                                             \
    X(malay, u"ms", u"Bahasa Melayu", u"Malay")                                                    \
    X(malayalam, u"ml", u"മലയാളം", u"Malayalam")                                                   \
    X(marathi, u"mr", u"मराठी", u"Marathi")                                                        \
    X(norwegian, u"no", u"Norsk", u"Norwegian")                                                    \
    X(persian, u"fa", u"فارسی", u"Persian")                                                        \
    X(polish, u"pl", u"Polski", u"Polish")                                                         \
    X(portuguese, u"pt", u"Português", u"Portuguese")                                              \
    X(punjabi, u"pa", u"ਪੰਜਾਬੀ", u"Punjabi")                                                        \
    X(romanian, u"ro", u"Română", u"Romanian")                                                     \
    X(russian, u"ru", u"Русский", u"Russian")                                                      \
    X(serbian, u"sr", u"Српски", u"Serbian")                                                       \
    X(slovak, u"sk", u"Slovenčina", u"Slovak")                                                     \
    X(slovenian, u"sl", u"Slovenščina", u"Slovenian")                                              \
    X(spanish, u"es", u"Español", u"Spanish")                                                      \
    X(swahili, u"sw", u"Kiswahili", u"Swahili")                                                    \
    X(swedish, u"sv", u"Svenska", u"Swedish")                                                      \
    X(tagalog, u"tl", u"Tagalog", u"Tagalog")                                                      \
    X(tamil, u"ta", u"தமிழ்", u"Tamil")                                                             \
    X(telugu, u"te", u"తెలుగు", u"Telugu")                                                          \
    X(thai, u"th", u"ไทย", u"Thai")                                                                \
    X(turkish, u"tr", u"Türkçe", u"Turkish")                                                       \
    X(ukrainian, u"uk", u"Українська", u"Ukrainian")                                               \
    X(urdu, u"ur", u"اردو", u"Urdu")                                                               \
    X(vietnamese, u"vi", u"Tiếng Việt", u"Vietnamese")                                             \
    X(welsh, u"cy", u"Cymraeg", u"Welsh")
