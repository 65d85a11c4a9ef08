// The shield's compiled-in lists. Each row names the service it stops.
#include "network_shield/network_shield.hpp"

namespace tovren::network_shield {

// Registrable domains, or the exact subdomain a service serves its tags from. Keep entries
// lower-case; a parent domain listed before its subdomain is the one reported.
const std::array<std::string_view, 74> TRACKER_HOSTS = {
    // Google advertising and analytics
    "doubleclick.net",                // ad serving
    "googlesyndication.com",          // ad syndication (AdSense)
    "googleadservices.com",           // ad services and conversion tracking
    "adservice.google.com",           // ad service under the main company domain
    "pagead2.googlesyndication.com",  // page-ad script host (reported as the entry above it)
    "google-analytics.com",           // analytics
    "googletagmanager.com",           // tag manager
    "googletagservices.com",          // tag services (GPT)
    "2mdn.net",                       // rich-media ad content network
    // Meta
    "connect.facebook.net",  // SDK and pixel loader
    "pixel.facebook.com",    // pixel endpoint
    "an.facebook.com",       // audience network
    // TikTok
    "analytics.tiktok.com",  // pixel and analytics
    "ads-api.tiktok.com",    // ads API
    // Twitter/X advertising
    "ads-twitter.com",         // conversion tracking
    "static.ads-twitter.com",  // its script host (reported as the entry above it)
    // LinkedIn
    "snap.licdn.com",          // insight tag
    "px.ads.linkedin.com",     // ads pixel
    "ct.pinterest.com",        // Pinterest conversion tag
    "events.redditmedia.com",  // Reddit pixel events
    // Content recommendation
    "taboola.com", "outbrain.com",
    // Criteo retargeting
    "criteo.com", "criteo.net",
    // Programmatic advertising
    "adnxs.com",            // Xandr (AppNexus)
    "rubiconproject.com",   // Magnite
    "pubmatic.com",         // PubMatic
    "openx.net",            // OpenX
    "casalemedia.com",      // Index Exchange
    "indexww.com",          // Index Exchange
    "amazon-adsystem.com",  // Amazon advertising
    "adsrvr.org",           // The Trade Desk
    "thetradedesk.com",     // The Trade Desk
    "moatads.com",          // Oracle Moat ad verification
    "doubleverify.com",     // DoubleVerify ad verification
    "adsafeprotected.com",  // Integral Ad Science ad verification
    "smartadserver.com",    // Smart AdServer
    "teads.tv",             // Teads
    "sharethrough.com",     // Sharethrough
    "3lift.com",            // TripleLift
    "33across.com",         // 33Across
    "lijit.com",            // Sovrn
    "bidswitch.net",        // BidSwitch
    // Data-management platforms and identity graphs
    "demdex.net",    // Adobe Audience Manager
    "krxd.net",      // Salesforce Krux
    "bluekai.com",   // Oracle BlueKai
    "rlcdn.com",     // LiveRamp content delivery
    "tapad.com",     // Tapad
    "liveramp.com",  // LiveRamp
    // Session recording and heat maps
    "hotjar.com",       // Hotjar
    "fullstory.com",    // FullStory
    "mouseflow.com",    // Mouseflow
    "clarity.ms",       // Microsoft Clarity
    "luckyorange.com",  // Lucky Orange
    "crazyegg.com",     // Crazy Egg
    "logrocket.com",    // LogRocket
    "smartlook.cloud",  // Smartlook
    "inspectlet.com",   // Inspectlet
    // Audience measurement and web analytics
    "scorecardresearch.com",  // Comscore
    "quantserve.com",         // Quantcast
    "chartbeat.com",          // Chartbeat
    "omtrdc.net",             // Adobe Analytics
    "2o7.net",                // Adobe Analytics (legacy)
    // Product analytics and customer-data platforms
    "mixpanel.com", "amplitude.com", "segment.com", "heapanalytics.com",
    // Mobile attribution and deep linking
    "appsflyer.com", "adjust.com", "branch.io", "kochava.com",
    // In-browser cryptocurrency miners
    "coinhive.com", "crypto-loot.com",
    "fpjs.io",  // FingerprintJS browser fingerprinting
};

// Click identifiers of ad networks and campaign tags of mail and analytics tools.
const std::array<std::string_view, 21> TRACKING_PARAMS = {
    "utm_source", "utm_medium", "utm_campaign", "utm_term", "utm_content", "utm_id",  // campaign tags
    "fbclid",                                                                         // Meta click id
    "gclid",      "dclid",      "gbraid",       "wbraid",                             // Google click ids
    "msclkid",                                                                        // Microsoft Ads
    "twclid",                                                                         // Twitter/X
    "ttclid",                                                                         // TikTok
    "li_fat_id",                                                                      // LinkedIn
    "mc_cid",     "mc_eid",                                                           // Mailchimp
    "_hsenc",     "_hsmi",                                                            // HubSpot mail
    "igshid",                                                                         // Instagram share
    "yclid",                                                                          // Yandex
};

}  // namespace tovren::network_shield
