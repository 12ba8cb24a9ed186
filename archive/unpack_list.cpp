// unpack_list.cpp — one entry of a list planned, created, unpacked and judged; the list walked.
#include "archive/unpack_list.h"

#include "archive/output_path.h"

namespace zeb {

// Runs a list of entries through planning, output, unpacking and judgement. UnpackList takes each
// entry from an EntryWalk, hands it to UnpackListedEntry and tells the walk how it ended, which
// decides whether the list goes on. UnpackListedEntry puts its questions to the front end before
// it creates an output, then ends that output with Keep or Drop. InPlaceOutput holds the
// unfinished file in written_ between those calls, and EntriesInFile is the walk over a single
// file.
IoFault InPlaceOutput::Create(os::File& out, const std::string& path) {
    if (os::Exists(path)) os::SetAttributes(path, os::kAttrArchive);
    if (os::Create(out, path) != 0) {
        // The first failure is not reported: the attributes are cleared and the create is tried
        // once more, and only the second error counts.
        os::SetAttributes(path, os::kAttrArchive);
        if (const int error = os::Create(out, path); error != 0) return IoFault::Io(error);
    }
    written_.emplace(out, path);
    return {};
}

IoFault InPlaceOutput::Keep(os::File& out, const std::string& path, const EntryHeader& last) {
    StampOutput(out, last);
    // On a failed close written_ stays set, so the Drop that the caller makes next still erases
    // the file.
    if (const int error = os::Close(out); error != 0) return IoFault::Io(error);
    written_.reset();
    GiveStoredAttributes(path, last);
    return {};
}

void InPlaceOutput::Drop(os::File& out) {
    if (written_) {
        written_->CloseAndErase();
        written_.reset();
    } else if (out.IsOpen()) {
        os::Close(out);
    }
}

namespace {

UnpackedListEntry Ended(EntryEnd end) {
    UnpackedListEntry done;
    done.end = end;
    return done;
}

// Ends an entry as Broken with its fault, dropping the output first. A null output means there is
// nothing to drop: the entry is only tested, or its create failed.
UnpackedListEntry Faulted(EntryOutput* output, os::File& out, IoFault fault) {
    if (output != nullptr) output->Drop(out);
    UnpackedListEntry done;
    done.end = EntryEnd::Broken;
    done.fault = fault;
    return done;
}

}  // namespace

UnpackedListEntry UnpackListedEntry(const UnpackListJob& job, const ArchiveEntry& entry,
                                    UnpackFrontEnd& frontEnd,
                                    const std::optional<AheadRange>& range) {
    const EntryHeader& header = entry.header;
    std::string path;
    os::File out;
    // Null in test mode, which the later steps use to skip keeping and dropping. When extracting,
    // job.output must be set, since Create is called on it unchecked.
    EntryOutput* output = job.test ? nullptr : job.output;
    if (job.test) {
        if (!frontEnd.Planned(entry, path)) return Ended(EntryEnd::Kept);
    } else {
        bool fresh = false;
        // A path the front end names itself skips PlanOutput and the making of folders below;
        // Planned and the password question still apply to it.
        if (const UnpackFrontEnd::OwnOutput own = frontEnd.PlanOwnOutput(entry); own.planned) {
            if (own.refused) return Ended(EntryEnd::Refused);
            path = own.path;
            fresh = own.fresh;
        } else {
            // Without paths the stored part is empty, so the file is planned directly in the
            // target directory.
            const std::string_view stored =
                job.withPaths ? std::string_view(entry.path) : std::string_view{};
            const OutputPlan plan = PlanOutput(job.targetDirectory, stored, header);
            if (plan.check != OutputCheck::Ok) {
                frontEnd.Refused(entry,
                                 WithBackslash(job.targetDirectory) + std::string(stored) +
                                     EntryDisplayName(header),
                                 plan.check == OutputCheck::TooLong ? OutputRefusal::TooLong
                                                                    : OutputRefusal::Unsafe);
                return Ended(EntryEnd::Refused);
            }
            path = plan.path;
            if (!CreateOutputFolders(job.targetDirectory, plan.components) ||
                os::IsDirectory(path)) {
                frontEnd.Refused(entry, path, OutputRefusal::NoFolder);
                return Ended(EntryEnd::Refused);
            }
        }
        if (!frontEnd.Planned(entry, path)) return Ended(EntryEnd::Kept);
        // The name is tested literally: it holds no wildcard, and no search pattern is made.
        if (!fresh && os::Exists(path)) {
            // Asked before Create, which already changes the attributes of an existing file, so a
            // file that is kept stays untouched. Keep passes this one entry, while Break ends the
            // whole list.
            const OverwriteAnswer answer = frontEnd.AskOverwrite(entry, path);
            if (answer == OverwriteAnswer::Break) return Ended(EntryEnd::Stopped);
            if (answer == OverwriteAnswer::Keep) return Ended(EntryEnd::Kept);
        }
        // Only extraction gets here; testing a protected entry without a password goes ahead
        // without a question.
        if ((header.flags & EntryFlags::kPassword) != 0 && !job.passwordGiven &&
            !frontEnd.GoOnWithoutPassword(entry))
            return Ended(EntryEnd::Kept);
        if (const IoFault fault = output->Create(out, path)) return Faulted(nullptr, out, fault);
    }
    if (job.showComments && header.commentLength != 0) {
        std::string comment;
        // The output already exists at this point, so a failed read of the comment has to drop it
        // as well.
        if (const int error =
                ReadBytesAt(*job.archive, entry.commentOffset, header.commentLength, comment);
            error != 0)
            return Faulted(output, out, IoFault::Io(error));
        frontEnd.EntryComment(comment);
    }
    frontEnd.DataBegins(entry);

    UnpackedListEntry done;
    os::File* const into = job.test ? nullptr : &out;
    // Decoding ahead needs both the decoder in the job and a range from the walk; otherwise the
    // entry is unpacked directly.
    done.unpacked =
        job.ahead != nullptr && range
            ? job.ahead->Unpack(*range, *job.memory, *job.archive, entry, into, frontEnd.Progress(),
                                job.volumes, job.key, job.passwordGiven)
            : UnpackEntry(*job.memory, *job.archive, entry, into, frontEnd.Progress(), job.volumes,
                          job.key, job.passwordGiven);
    if (done.unpacked.result.fault) return Faulted(output, out, done.unpacked.result.fault);
    // A break drops the output and returns without a call to Judged, but keeps the partial result
    // in unpacked, unlike a fault, which leaves unpacked at its defaults.
    if (done.unpacked.result.broken) {
        if (output != nullptr) output->Drop(out);
        done.end = EntryEnd::Broken;
        return done;
    }
    // A bad check value erases the file but still ends as Judged, so the list goes on and the
    // front end learns of it from unpacked.good.
    if (output != nullptr) {
        if (done.unpacked.good) {
            if (const IoFault fault = output->Keep(out, path, done.unpacked.last))
                return Faulted(output, out, fault);
        } else {
            output->Drop(out);
        }
    }
    frontEnd.Judged(entry, done.unpacked, path);
    return done;
}

EntryWalk::Step EntriesInFile::Next(ArchiveEntry& entry) {
    while (position_ < end_) {
        int error = 0;
        const WalkStatus status = ReadEntryAt(file_, position_, end_, entry, error);
        if (status == WalkStatus::IoError) {
            fault_ = IoFault::Io(error);
            return Step::Stop;
        }
        if (status != WalkStatus::Entry) {
            damaged_ = true;
            return Step::Stop;
        }
        // Moved on before the entry is given, which is why After has nothing to do in this walk.
        position_ = entry.End();
        // A part continued from an earlier volume is left out of the counts, yet it is still given
        // unless IsPassedOver says otherwise.
        if ((entry.header.flags & EntryFlags::kContinuesPrevious) == 0) {
            ++files_;
            bytes_ += entry.header.uncompressedSize;
        }
        if (!IsPassedOver(entry.header)) return Step::Entry;
    }
    return Step::End;
}

UnpackListResult UnpackList(const UnpackListJob& job, EntryWalk& walk, UnpackFrontEnd& frontEnd) {
    UnpackListResult result;
    for (;;) {
        ArchiveEntry entry;
        result.step = walk.Next(entry);
        if (result.step != EntryWalk::Step::Entry) return result;
        UnpackedListEntry done = UnpackListedEntry(job, entry, frontEnd, walk.Ahead());
        // Refused, Kept and Judged entries let the list go on, even when the check failed.
        const bool goesOn =
            !done.fault && done.end != EntryEnd::Stopped && done.end != EntryEnd::Broken;
        if (!goesOn || !walk.After(entry, done)) {
            result.step = EntryWalk::Step::Stop;
            // Filled too when After ended the list, so last may hold an entry that was merely Kept
            // or Refused while the walk failed to get past it.
            result.last = std::move(done);
            return result;
        }
    }
}

}  // namespace zeb
