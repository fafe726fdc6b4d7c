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
}
