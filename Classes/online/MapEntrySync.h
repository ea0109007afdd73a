// The requests the world map sends each time it is entered: while a user is
// signed in the upload of the profile values and both record files and the
// three gift-pack queries; always the bulletin board and the lucky-wheel
// weights. The uploads go one after another (AccountUploads). The answers fill the game data hub; the map hears about offered
// packs and the arrived bulletin through two hooks.
//
// The object lives while its requests are in flight (they retain it) and
// keeps the map's layer alive with it, so the hooks may touch the layer.
#pragma once

#include "core/Ref.h"
#include "net/HttpClient.h"

#include <functional>

class MapEntrySync : public glen::Ref {
public:
    struct Hooks {
        // A gift pack is on offer: show the gift button's glow.
        std::function<void()> giftOffered;
        // The bulletin text arrived while g_showBulletin is set: open the board once.
        std::function<void()> showBulletin;
    };

    // Sends the entry requests on behalf of `owner` (may be none), which is
    // kept alive until the last answer has been handled.
    static void send(glen::Ref* owner, Hooks hooks);

    bool init(glen::Ref* owner, Hooks hooks);

    void getMeiriLibaoCallback(glen::HttpClient* sender, glen::HttpResponse* response);
    void getJieriLibaoCallback(glen::HttpClient* sender, glen::HttpResponse* response);
    void getHuodongLibaoCallback(glen::HttpClient* sender, glen::HttpResponse* response);
    void onGetBulletinCallback(glen::HttpClient* sender, glen::HttpResponse* response);
    void onGetDrawCallback(glen::HttpClient* sender, glen::HttpResponse* response);

private:
    void sendAll();
    template <class Method>
    void request(const char* method, const std::string& body, Method handler);
    void answered();
    void giftAnswer(const char* handlerName, glen::HttpResponse* response, int kind);

    glen::Ptr<glen::Ref> owner_;
    Hooks hooks_;
    int pending_ = 0;
};
