import QtQuick
import QtWebEngine
import Quillet.WebImport

// The page an import engine loads and reads, with the browser engine's default profile and user
// agent: sites see an ordinary browser.
WebEngineView {
    id: page

    required property ImportEngine engine

    // What the page writes to its console is the page's business: handled here, it is not logged.
    onJavaScriptConsoleMessage: {}
    Component.onCompleted: engine.view = page
    onLoadingChanged: loadingInfo => page.engine.viewLoadingChanged(loadingInfo.status, loadingInfo.errorDomain,
                                                                    loadingInfo.isErrorPage,
                                                                    loadingInfo.errorString)

    // The page is one stop of its window's tab chain: Tab and Shift+Tab leave it for the controls
    // beside it, where the browser engine would walk the page's own links with no way out.
    Shortcut {
        sequence: "Tab"
        enabled: page.activeFocus
        onActivated: page.controlBeside(true).forceActiveFocus(Qt.TabFocusReason)
    }
    Shortcut {
        sequence: "Shift+Tab"
        enabled: page.activeFocus
        onActivated: page.controlBeside(false).forceActiveFocus(Qt.BacktabFocusReason)
    }

    // The next or previous item of the tab chain outside the page (the engine's focus item inside
    // it comes next after the page).
    function controlBeside(forward: bool): Item {
        let next = page.nextItemInFocusChain(forward);
        while (next && next !== page && isInside(next))
            next = next.nextItemInFocusChain(forward);
        return next;
    }
    function isInside(item: Item): bool {
        for (let at = item; at; at = at.parent) {
            if (at === page)
                return true;
        }
        return false;
    }
}
