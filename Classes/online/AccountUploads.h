// The upload of the device's account: the full UpdateUserInfo, UpdatePetData
// and UpdateBackpack, one after another through AccountWrites, each carrying
// the revision the one before it left. The world map sends it on entry and
// the account panel before a logout.
//
// When the service refuses one for a stale revision (another device wrote
// the account since this one last read it), the rest are not sent: the
// account is downloaded and applied as a whole, and the player is told once
// that the progress of the other device was loaded.
#pragma once

#include "online/AccountDownload.h"

#include "core/Ref.h"

#include <functional>

class AccountUploads : public glen::Ref {
public:
    enum class Step { UserInfo, Pets, Items };
    enum class Outcome {
        Uploaded,     // every upload was answered (a missing record file counts as uploaded)
        Failed,       // one got no usable answer
        Reloaded,     // refused as stale; the account was downloaded and applied
        ReloadFailed, // refused as stale; the download failed, the device is as it was
    };
    struct Events {
        // One upload was answered (or had nothing to send: ok true).
        std::function<void(Step step, bool ok)> answered;
        std::function<void(Outcome outcome)> finished;
    };

    // Queues the three uploads of the signed-in account; false (nothing
    // queued) while signed out.
    static bool send(Events events);
    bool init(Events events);

private:
    void queue(Step step, const char* method, const char* handlerName);
    void answered(Step step, bool ok, const std::string& text, bool skipped);
    void reload();
    void finish(Outcome outcome);

    Events events_;
    glen::Ptr<AccountDownload> reload_;
    int pending_ = 3;
    bool failed_ = false, stale_ = false;
};
