/*
 * Puts three account uploads into the shared AccountWrites queue and reports a single outcome when
 * all three are settled. send() creates the object and queues the steps; the queue later asks for
 * each body and hands the result to answered(), which counts pending_ down. The last count either
 * finishes or, after a stale refusal, starts a full download whose result finishes instead.
 */
#include "online/AccountUploads.h"

#include "online/AccountRevision.h"
#include "online/AccountWrites.h"
#include "online/HttpUtils.h"
#include "online/ServiceOperations.h"

#include "core/Log.h"

bool AccountUploads::send(Events events) {
    if (!ServiceOperations::signedIn()) return false;
    auto uploads = glen::makeRef<AccountUploads>(std::move(events));
    if (!uploads) return false;
    // pending_ starts at 3 and must match the number of steps queued here. The queue may skip a
    // write at once, so answered() can run before the later steps are queued; the preset count
    // keeps that from ending the run early.
    uploads->queue(Step::UserInfo, ServiceOperations::kUpdateUserInfo, "onUserDataCallback");
    uploads->queue(Step::Pets, ServiceOperations::kUpdatePetData, "onUpdataPetDataCallback");
    uploads->queue(Step::Items, ServiceOperations::kUpdateBackpack, "onItemDataCallback");
    return true;
}

bool AccountUploads::init(Events events) {
    events_ = std::move(events);
    return true;
}

void AccountUploads::queue(Step step, const char* method, const char* handlerName) {
    // The queued closures keep this object alive until the last has run.
    const glen::Ptr<AccountUploads> self(this);
    AccountWrites::shared().enqueue(
        method, handlerName,
        [self, step]() -> std::optional<std::string> {
            // After a stale refusal the rest would only be refused too.
            if (self->stale_ || !ServiceOperations::signedIn()) return std::nullopt;
            switch (step) {
            case Step::UserInfo: return ServiceOperations::updateUserInfoFullBody();
            case Step::Pets: return ServiceOperations::updatePetDataBody();
            case Step::Items: return ServiceOperations::updateBackpackBody();
            }
            return std::nullopt;
        },
        [self, step](AccountWrites::Delivery delivery, const std::string& text) {
            self->answered(step, delivery == AccountWrites::Delivery::Succeeded, text,
                           delivery == AccountWrites::Delivery::Skipped);
        });
}

void AccountUploads::answered(Step step, bool ok, const std::string& text, bool skipped) {
    if (skipped) {
        // A record file that is missing or empty has nothing to upload: done.
        if (!stale_ && events_.answered) events_.answered(step, ServiceOperations::signedIn());
        // Signing out while the steps wait skips them too; that counts as a failure, so the
        // outcome is not Uploaded.
        if (!ServiceOperations::signedIn()) failed_ = true;
    } else if (!ok) {
        failed_ = true;
        if (events_.answered) events_.answered(step, false);
    } else {
        HttpUtils::getNodeFromXML(text, 2, 0); // logs the result text
        if (AccountRevision::stale(text)) {
            glen::log("upload refused: the account was written on another device since it was read here");
            stale_ = true;
        } else {
            if (ServiceOperations::readStatus(text) == 1) {
                // The queue calls this before it asks for the next body, so the next upload
                // already carries the revision adopted here.
                AccountRevision::adoptUpload(text);
            } else if (const std::string reason = ServiceOperations::reasonOf(text); !reason.empty()) {
                glen::log("upload refused: %s", HttpUtils::excerpt(reason).c_str());
            }
            // ok means that an answer came: a refusal for a reason other than staleness is logged,
            // reported as true and leaves failed_ alone.
            if (events_.answered) events_.answered(step, true);
        }
    }
    if (--pending_ > 0) return;
    // Staleness outranks failure: if one step failed and a later one was refused as stale, the
    // account is still reloaded.
    if (stale_) return reload();
    finish(failed_ ? Outcome::Failed : Outcome::Uploaded);
}

void AccountUploads::reload() {
    AccountDownload::Options options;
    options.reload = true;
    // The callback keeps this object alive during the download, when the queue's closures may be
    // gone; finish() resets reload_ so that the two do not hold each other.
    const glen::Ptr<AccountUploads> self(this);
    reload_ = AccountDownload::create(
        this, options, [self](bool ok) { self->finish(ok ? Outcome::Reloaded : Outcome::ReloadFailed); });
    if (!reload_ || !reload_->start()) finish(Outcome::ReloadFailed);
}

void AccountUploads::finish(Outcome outcome) {
    // The callback is moved out and events_ emptied before the call, so a second finish() would
    // report nothing.
    auto finished = std::move(events_.finished);
    events_ = {};
    if (finished) finished(outcome);
    reload_.reset();
}
