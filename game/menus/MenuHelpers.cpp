/*
 * Holds a subscription to link taps from start until the object is disabled, and turns taps and
 * button presses into an opened document or a scene load.
 */
#include "menus/MenuHelpers.h"

#include "core/GameObject.h"
#include "core/Log.h"
#include "core/Runtime.h"
#include "platform/Application.h"
#include "platform/Settings.h"
#include "ui/LinkText.h"

void HyperLinkDetails::describe(qs::TypeBuilder<HyperLinkDetails>& t) {
    t.field("hyperlinkName", &HyperLinkDetails::hyperlinkName)
        .field("hyperlinkDescription", &HyperLinkDetails::hyperlinkDescription);
}

void HrefManager::start() {
    qs::LinkText* text = gameObject().getComponent<qs::LinkText>();
    if (!text) {
        qs::log::warning("privacy link: no rich text on " + gameObject().name());
        return;
    }
    // The listener captures this, so the returned id is kept for onDisable to remove it; 0 stands
    // for no subscription.
    listener_ = text->onLinkTapped.addListener([this](const std::string& name) { OnHrefClick(name); }, this);
}

void HrefManager::onDisable() {
    if (listener_ == 0) return;
    if (qs::LinkText* text = gameObject().getComponent<qs::LinkText>())
        text->onLinkTapped.removeListener(listener_);
    // Cleared even when the text component is gone, so a second disable does nothing.
    listener_ = 0;
}

void HrefManager::OnHrefClick(std::string) {
    qs::application::openUrl(qs::Settings::global().getString("privacy-policy-url"));
}

void HrefManager::describe(qs::TypeBuilder<HrefManager>& t) {
    t.field("hyperLinkDetails", &HrefManager::hyperLinkDetails)
        .operation("OnHrefClick", &HrefManager::OnHrefClick);
}

void SceneButton::loadscene(std::string scenename) {
    gameObject().runtime().loadScene(scenename);
}

void SceneButton::describe(qs::TypeBuilder<SceneButton>& t) {
    t.operation("loadscene", &SceneButton::loadscene);
}
