#pragma once
// What the damaged files of a player's folder could not give, gathered per file: a library of
// hundreds of damaged records, or a zip whose members are left out whole, costs one warning
// naming the file and what it lost, instead of one line per picture or member.
#include <set>
#include <string>
#include <utility>
#include <vector>

class LeftOutReport {
  public:
    // Picture `picture` of `file` (a library of `pictures`) is left out for `reason`, a phrase
    // that follows a count ("claim more than ..."). A picture counts once per file, under the
    // first reason given for it. `container` is the file the player has, when it holds several
    // libraries (a zip): they are told about in one line.
    void Note(const std::string& file, int pictures, int picture, const std::string& reason,
              const std::string& container = {});
    // `member` (a library, a data file or a sound member) of `container` is left out whole for
    // `reason`, a phrase that follows "is left out: ". A member counts once, under its first
    // reason. `loss`, when given, is what the game plays without because of it, a phrase that
    // follows "no " ("PC speaker music", "DOS font (using the Amiga font)"); each use of the
    // member that finds it left out adds its own, once. With no reason, `loss` is what the
    // pictures a library left out cost, told after them.
    // With `alsoReason`, a reason the member was not told with yet is added to the first (", and "),
    // for a file that loses records for more than one cause.
    void NoteMember(const std::string& member, const std::string& reason, const std::string& container,
                    const std::string& loss = {}, bool alsoReason = false);
    // `zip`, a file of the folder, cannot be opened, and so does not give `loss`, a phrase that
    // follows "no " ("PC speaker music"; empty: nothing the start needs). A loss counts once per
    // zip.
    void NoteUnopened(const std::string& zip, const std::string& loss);
    // Logs one warning for every file (or container) that lost pictures or members and was not
    // reported yet: "AssetManager: <file>: N of M pictures left out: n1 <reason 1>, n2 <reason 2>"
    // or "AssetManager: <member> is left out: <reason>" (followed by "; no <loss 1>, <loss 2> or
    // <loss 3>" when it cost something), those of one container joined by "; ";
    // and one for every zip that cannot be opened, as the C64 disk's zip is told:
    // "<zip>: the zip cannot be opened; no <loss 1>, <loss 2> or <loss 3>" (or without what
    // follows the reason, when it cost nothing). A container is
    // reported once: what it loses afterwards is counted (LeftOut) but adds no line.
    void Flush();
    // The pictures of `file` left out so far.
    int LeftOut(const std::string& file) const;
    // Whether `member` was left out whole.
    bool MemberLeftOut(const std::string& member) const;

  private:
    struct File {
        std::string name;
        std::string container; // the name itself when the file holds one library
        int pictures = 0;
        std::set<int> left; // picture numbers
        // Each reason with its count, in the order they first came.
        std::vector<std::pair<std::string, int>> reasons;
        bool reported = false;
        std::string memberReason;              // a member left out whole
        std::vector<std::string> memberLosses; // what the game plays without, in the order noted
        bool Lost() const { return !left.empty() || !memberReason.empty(); }
    };
    std::vector<File> files_; // in the order each first lost a picture or was left out whole
    struct UnopenedZip {
        std::string name;
        std::vector<std::string> losses; // in the order they were noted
        bool reported = false;
    };
    std::vector<UnopenedZip> unopened_;
};
