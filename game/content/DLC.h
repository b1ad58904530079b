#pragma once
// One download item of the level-selection screen: a button, a progress bar and a percentage text for one
// content-list entry. It is shown only while the entry's bundle is not stored. Its download shows the
// progress as it grows, checks that the body is a chapter the game can load, stores it in the content folder
// (a temporary file renamed into place) and has the loader reload all content. The chapter arrows stay
// while it runs: paging away hides the item and the download goes on; paging back shows its progress.

#include "core/Behaviour.h"
#include "net/Request.h"
#include "ui/Button.h"
#include "ui/Slider.h"
#include "ui/Text.h"

#include <memory>
#include <string>

class DLC : public qs::Behaviour {
public:
    /// Shows the download percentage.
    qs::Ref<qs::Text> nameText;
    /// Download progress, 0 to 1; 1 once the bundle is stored.
    qs::Ref<qs::Slider> Progressbar;
    qs::Ref<qs::Button> Downloadbutton;
    /// The entry's bundle address and local file.
    std::string bundleurl;
    std::string filepath;

    /// Sets the item up for one list entry: hidden if its file is stored, offering the download otherwise.
    void init(std::string dlcname, std::string dlcurl);
    /// The button's action: starts the download, unless this item's download is running or its bundle is
    /// already stored (repeated triggers are absorbed).
    void Download();

    /// The entry's name as the list gives it.
    const std::string& entryName() const { return name_; }
    bool downloading() const { return downloading_; }
    /// The percentage text of a progress: its whole-number part, "42%" for 0.42 and "99%" for 0.999.
    static std::string percentText(float progress);
    /// Downloads of any item that are running.
    static int runningDownloads() { return running_; }

    void onEnable() override;
    void onDestroy() override;

    static void describe(qs::TypeBuilder<DLC>& t);

private:
    /// Follows the running request until it is done, then checks and stores the body.
    qs::Coroutine coDownload();
    /// The bar and the percentage at the request's progress.
    void showProgress();
    /// After a failed download: the button comes back, the bar goes to 0 and the percentage says "Failed".
    void offerAgain();
    std::shared_ptr<qs::net::Request> request_;
    std::string name_;
    bool downloading_ = false;
    static inline int running_ = 0;
};
