import QtQuick
import QtMultimedia
import Quillet.Media

// A card's video: `url` played muted in an endless loop while the view is shown. Its size is
// set by the caller; a video that fails to load leaves it empty.
Item {
    id: root

    property url url

    // Declared before the output so it is destroyed first: a pipeline still drawing into a
    // destroyed output corrupts memory.
    LoopingVideoPlayer {
        url: root.url
        shown: root.visible
        videoOutput: output
    }

    VideoOutput {
        id: output
        anchors.fill: parent
    }
}
