// English glosses of the engine's Japanese log messages, found by a distinctive piece of each.
#include "SCRIPT/MessageGlosses.h"

#include <cstdlib>
#include <cstring>

namespace velmora {

namespace {

// Explains the engine's Japanese log lines in English and tells whether the environment wants
// Japanese at all. EnglishGloss walks a constant table from the top and returns the English text
// of the first row whose Japanese piece occurs in the line, so the order of the rows is part of
// the lookup. EnvironmentIsJapanese reads only environment variables. Neither function calls the
// other or keeps state between calls, so putting the two answers together is up to the caller.
struct Gloss {
    const char* japanese;  // a piece only that message holds
    // EnglishGloss hands out this pointer itself. The rows hold string literals, so it stays valid
    // for the whole run and no caller may free it.
    const char* english;
};

// Longer pieces first where one message's piece is part of another's.
const Gloss kGlosses[] = {
    {"の必須パラメータ", "a required attribute is missing; the tag is dropped"},
    {"不正なタグです。", "a malformed tag; it is dropped"},
    {"タグ設定ファイルが見つからないため", "a line tag, but the game has no tag.ini; the line is dropped"},
    {"タグ設定ファイルに該当のタグの設定が", "a line tag that tag.ini does not describe; the line is dropped"},
    {"&scpsupport modeパラメータが不正です。", "[&scpsupport] with an unknown mode"},
    {"未知のプリプロセッサが見つかりました。", "an unknown [&...] directive; it is ignored"},
    {"挿入テキストの入れ子が深すぎる", "inserted texts nest too deeply; ignored"},
    {"挿入テキストが多すぎる", "inserted texts grew too large; no more are inserted"},
    {"未知のタグ、または未定義のマクロです。", "no tag and no macro of this name"},
    {"未知のパラメータ", "the tag does not read this attribute; it is ignored"},
    {"未知のコマンド", "exec knows no such command; nothing starts"},
    {"指定された場所は見つかりません。", "no such file or label; the script goes on after the tag"},
    {"呼び出しが深すぎるため無視されます。", "calls nest too deeply; the call is ignored"},
    {"positionパラメータとlengthパラメータの合計", "position plus length runs past the end of source"},
    {"このシナリオブロックは単体で一行に収まらない", "this text is wider than a whole line; it is dropped"},
    {"メッセージレイヤがあふれました。", "the page is full; the rest follows on a new page after a click"},
    {"エクスターナルトランジション用のルール画像", "the rule image is not the screen's size or not 8-bit grey"},
    {"パラメータが不足しているか、間違っています。", "attributes are missing or wrong; nothing is made"},
    {"パラメータが不正です。", "an attribute value the tag cannot use"},
    {"width も height もありません。", "a slider needs width (horizontal) or height (vertical)"},
    {"対になるchgmsgタグが見つかりません。", "[/chgmsg] without its [chgmsg]"},
    {"対になるfontタグが見つかりません。", "[/font] without its [font]"},
    {"対になるrubyタグが見つかりません。", "[/ruby] without its [ruby]"},
    {"rubyタグは二重にできません。", "a [ruby] inside another"},
    {"に変更されました。", "text now goes to this message layer"},
    {"leave ラベルが見つかりません。", "rclick's leave label does not exist"},
    {"このURLは開けません。", "this URL cannot be opened"},
    {"を読み込み直しました。", "reloaded; play goes on that many blocks after the label"},
    {"を読み込めません。", "cannot be read; nothing changed"},
    {"このファイル名はセーブデータに使えません。", "this name cannot be a save file"},
    {"このレイヤーにはサーフェイスがありません。", "the layer has no picture to edit"},
    {"このレイヤーはピクセル操作できません。", "the layer's pixels cannot be edited"},
    {"セーブデータが見つかりません。", "no such save"},
    {"ループの長さ(time)は 1 以上", "the loop's time must be 1 or more"},
    {"変換元文字コード(from)に未知", "unknown source encoding (from)"},
    {"変換先文字コード(to)に未知", "unknown target encoding (to)"},
    {"(from)または変換先文字コード(to)の指定がありません", "from or to is missing"},
    {"指定されたアニメーションが見つかりません。", "no such animation"},
    {"指定されたファイルは見つからないか、非対応形式です。", "the file is missing or in a format the engine cannot read"},
    {"指定されたファイルは見つかりません。", "the file is missing"},
    {"指定されたファイルは非対応形式です。", "the file is in a format the engine cannot play"},
    {"指定されたレイヤーが見つかりません。", "no layer with this id"},
    {"未知の値です。", "an unknown value"},
    {"パラメータで指定されたファイルが見つかりません。", "httppost: the file to send is missing"},
    {"パラメータに対応する", "httppost: a key without its value or file"},
    {"はこの用途のセーブデータではない", "this file is not a save of that kind; not loaded"},
    {"が指すシナリオ", "the save's scenario cannot be read; not loaded, the game goes on"},
    {"はゲームにない内容を含む", "the save holds what the game does not; not loaded, the game goes on"},
    {"として残しました。", "the save is damaged; it was kept under the name given"},
    {"は壊れているため読み込めませんでした。", "the save is damaged; not loaded, the game goes on"},
    {"以降の書き込みの失敗は表示されません。", "the save could not be written; later failures are not shown"},
    {"前のファイルはそのまま残っています。", "the save could not be written; the old file is kept"},
    {"はこの記録にあるはずのないタグ", "the save holds a tag its record cannot hold; not run"},
    {"サーバへの接続に失敗しました", "cannot connect to the server"},
    {"サーバとの通信中に問題が発生しました", "the connection to the server failed"},
    {"サーバとの通信に失敗しました", "sending to the server failed"},
    {"サーバからの受信に失敗しました", "receiving from the server failed"},
    {"情報取得中にサーバが不正な応答を返しました", "the server's answer to a query is wrong"},
    {"アップロード中にサーバが不正な応答を返しました", "the server's answer to an upload is wrong"},
    {"ダウンロード中にサーバが不正な応答を返しました", "the server's copy is not a save the game takes"},
    {"ドメインが見つからないか、不正なURLです", "unknown host or bad URL"},
    {"指定されたファイルが開けません", "the file cannot be opened"},
    {"が見つかりません。", "not found"},  // -warp's; after every longer message it ends
};

}  // namespace

// Searches for pieces rather than whole messages because a logged line also carries changing parts
// such as file name, line number and tag text. The search compares bytes, so the line must be in
// UTF-8 like the table's literals.
const char* EnglishGloss(const std::string& utf8Line)
{
    // Plain ASCII lines are the engine's English already.
    bool ascii = true;
    // In UTF-8 each byte of a character outside ASCII is 0x80 or above, so one such byte is enough
    // to clear the flag. The loop variable is unsigned because a plain char may be signed, and
    // then every byte would count as below 0x80.
    for (unsigned char c : utf8Line)
        ascii = ascii && c < 0x80;
    if (ascii)
        return nullptr;
    // The first hit wins. A line that ends with the missing-layer message also contains the short
    // last piece for "not found"; the layer row stands earlier, so the reader gets "no layer with
    // this id". A new row whose piece contains another row's piece has to go above that row.
    for (const Gloss& gloss : kGlosses) {
        if (utf8Line.find(gloss.japanese) != std::string::npos)
            return gloss.english;
    }
    // Text outside ASCII is no proof of a known message: an English line with a Japanese file name
    // gets here too and has no gloss.
    return nullptr;
}

// Works in two steps: first find the locale in force, then let LANGUAGE override it. With
// LANG=ja_JP.UTF-8 and LANGUAGE=en:ja the result is false, because only the start of the list is
// compared.
bool EnvironmentIsJapanese()
{
    const char* locale = nullptr;
    // The order is the precedence POSIX gives these variables for messages, so LC_ALL has to be
    // tried first and LANG last.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        // A variable set to nothing counts as unset. With LC_ALL empty and LANG=ja_JP.UTF-8 the
        // loop goes on to LANG and the result is true.
        if (value && *value) {
            locale = value;
            break;
        }
    }
    // The null test must come first, since strcmp may not be given a null pointer. Leaving here
    // also keeps LANGUAGE=ja from having an effect under the C locale.
    if (!locale || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0)
        return false;
    // LANGUAGE is a priority list that gettext reads only under a real locale.
    const char* language = std::getenv("LANGUAGE");
    if (language && *language)
        return std::strncmp(language, "ja", 2) == 0;
    // Two letters are compared so that "ja", "ja_JP" and "ja_JP.UTF-8" all match.
    return std::strncmp(locale, "ja", 2) == 0;
}

}  // namespace velmora
