/*
 * Gathers which pictures, members and zips could not be used, and why, then writes the findings as
 * warnings. Note and NoteMember share one record per name, NoteUnopened keeps a separate list, and
 * Flush turns both into log lines, marking what it has handled so that repeated calls do not
 * repeat a warning. A loss must therefore be noted before the Flush that prints its record.
 */
#include "data/LeftOutReport.h"

#include <SDL.h>

#include <algorithm>

// The container is fixed by the first call for a file, with the file's own name standing in when
// none is given; later calls update only the picture total and the findings.
void LeftOutReport::Note(const std::string& file, int pictures, int picture, const std::string& reason,
                         const std::string& container) {
    auto it = std::find_if(files_.begin(), files_.end(), [&](const File& f) { return f.name == file; });
    if (it == files_.end()) {
        files_.push_back(File{file, container.empty() ? file : container, pictures, {}, {}, false, {}, {}});
        it = files_.end() - 1;
    }
    it->pictures = pictures;
    // A picture counts once, under its first reason, so the reason counts add up to the number of
    // pictures left out.
    if (!it->left.insert(picture).second)
        return;
    auto counted = std::find_if(it->reasons.begin(), it->reasons.end(),
                                [&](const auto& r) { return r.first == reason; });
    if (counted == it->reasons.end())
        it->reasons.emplace_back(reason, 1);
    else
        ++counted->second;
}

namespace {

// "; no A", "; no A or B", "; no A, B or C"; nothing for no loss.
std::string LossList(const std::vector<std::string>& losses) {
    std::string lost;
    for (std::size_t i = 0; i < losses.size(); ++i)
        lost += (i == 0 ? "; no " : i + 1 == losses.size() ? " or " : ", ") + losses[i];
    return lost;
}

} // namespace

// The first reason stays unless alsoReason is set; then another is joined, as in "A, and B", if
// the stored text does not already contain it. A record made by Note has no member reason yet and
// takes this one.
void LeftOutReport::NoteMember(const std::string& member, const std::string& reason,
                               const std::string& container, const std::string& loss, bool alsoReason) {
    auto it = std::find_if(files_.begin(), files_.end(), [&](const File& f) { return f.name == member; });
    if (it == files_.end()) {
        files_.push_back(File{member, container.empty() ? member : container, 0, {}, {}, false, reason, {}});
        it = files_.end() - 1;
    } else if (it->memberReason.empty()) {
        it->memberReason = reason;
    } else if (alsoReason && !reason.empty() && it->memberReason.find(reason) == std::string::npos) {
        it->memberReason += ", and " + reason;
    }
    if (!loss.empty() &&
        std::find(it->memberLosses.begin(), it->memberLosses.end(), loss) == it->memberLosses.end())
        it->memberLosses.push_back(loss);
}

void LeftOutReport::NoteUnopened(const std::string& zip, const std::string& loss) {
    auto it =
        std::find_if(unopened_.begin(), unopened_.end(), [&](const UnopenedZip& z) { return z.name == zip; });
    if (it == unopened_.end()) {
        unopened_.push_back(UnopenedZip{zip, {}, false});
        it = unopened_.end() - 1;
    }
    if (!loss.empty() && std::find(it->losses.begin(), it->losses.end(), loss) == it->losses.end())
        it->losses.push_back(loss);
}

void LeftOutReport::Flush() {
    for (UnopenedZip& zip : unopened_) {
        if (zip.reported)
            continue;
        zip.reported = true;
        SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "%s: the zip cannot be opened%s", zip.name.c_str(),
                    LossList(zip.losses).c_str());
    }
    for (File& first : files_) {
        if (first.reported || !first.Lost())
            continue;
        // Every library or member of the container that lost something goes in one line, unless
        // the container was told about already.
        bool told = false;
        // This has to be worked out before the loop below, which sets reported on files of this
        // same container.
        for (const File& other : files_)
            told = told || (other.reported && other.container == first.container);
        std::string line;
        for (File& file : files_) {
            if (file.reported || !file.Lost() || file.container != first.container)
                continue;
            // Marked even when the container was told about and no line gets printed, so the outer
            // loop passes over these files from now on.
            file.reported = true;
            if (!file.memberReason.empty())
                line += (line.empty() ? "" : "; ") + file.name + " is left out: " + file.memberReason +
                        LossList(file.memberLosses);
            if (file.left.empty())
                continue;
            std::string why;
            for (const auto& [reason, count] : file.reasons)
                why += (why.empty() ? "" : ", ") + std::to_string(count) + " " + reason;
            // Gives, for example, "f: 3 of 40 pictures left out: 2 A, 1 B". The losses are added
            // here only when the member's part above has not listed them already.
            line += (line.empty() ? "" : "; ") + file.name + ": " + std::to_string(file.left.size()) +
                    " of " + std::to_string(file.pictures) + " pictures left out: " + why +
                    (file.memberReason.empty() ? LossList(file.memberLosses) : "");
        }
        if (!told)
            SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "AssetManager: %s", line.c_str());
    }
}

int LeftOutReport::LeftOut(const std::string& file) const {
    auto it = std::find_if(files_.begin(), files_.end(), [&](const File& f) { return f.name == file; });
    return it == files_.end() ? 0 : static_cast<int>(it->left.size());
}

// A file with left-out pictures but no member reason gives false, as does a member noted with an
// empty reason.
bool LeftOutReport::MemberLeftOut(const std::string& member) const {
    auto it = std::find_if(files_.begin(), files_.end(), [&](const File& f) { return f.name == member; });
    return it != files_.end() && !it->memberReason.empty();
}
