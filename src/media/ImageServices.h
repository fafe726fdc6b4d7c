#pragma once

#include <QString>

// The outside image services whose page addresses are rewritten, fixed at build time. Each entry
// can be overridden by the environment variable of the same name (QUILLET_GOOGLE_DOMAIN, …).
struct ImageServices
{
    QString googleDomain;        // host suffix; QUILLET_GOOGLE_DOMAIN
    QString wikipediaDomain;     // host suffix; QUILLET_WIKIPEDIA_DOMAIN
    QString wikimediaDomain;     // host suffix; QUILLET_WIKIMEDIA_DOMAIN
    QString commonsFilePathBase; // ends in "/wiki/Special:FilePath/"; QUILLET_COMMONS_FILE_PATH_BASE
    QString wikimediaUploadHost; // host; QUILLET_WIKIMEDIA_UPLOAD_HOST
    QString dropboxDomain;       // host suffix; QUILLET_DROPBOX_DOMAIN
    QString driveHost;           // host; QUILLET_DRIVE_HOST
    QString driveViewBase;       // ends in "/uc?export=view&id="; QUILLET_DRIVE_VIEW_BASE
    QString imgurHost;           // host; QUILLET_IMGUR_HOST
    QString imgurImageBase;      // ends in "/"; QUILLET_IMGUR_IMAGE_BASE
    QString giphyDomain;         // host suffix; QUILLET_GIPHY_DOMAIN
    QString giphyMediaBase;      // ends in "/media/"; QUILLET_GIPHY_MEDIA_BASE
    QString imageProxyBase;      // path "/"; QUILLET_IMAGE_PROXY_BASE

    static ImageServices configured();
};
