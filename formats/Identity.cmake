# The plug-in's identity, defined once: the plug-in target takes it from these variables and the
# code from the header configured out of OrvaneK77RIdentity.h.in (target orvane_identity).

set(ORVANE_PLUGIN_NAME "Orvane K77R")
set(ORVANE_VENDOR "Corvessa")
set(ORVANE_MANUFACTURER_CODE "Qjvk")
set(ORVANE_PLUGIN_CODE "Ok7r")
# The version is the project's (the root CMakeLists.txt); VST 2 hosts read it as the digits of
# major.minor.patch in decimal (1.2.0 is 120).
set(ORVANE_VERSION_TEXT "${PROJECT_VERSION}")
math(EXPR ORVANE_VST2_VERSION "100 * ${PROJECT_VERSION_MAJOR} + 10 * ${PROJECT_VERSION_MINOR} + ${PROJECT_VERSION_PATCH}")
set(ORVANE_VST3_CATEGORY "Fx|Dynamics")
set(ORVANE_AU_EXPORT_PREFIX "OrvaneK77R")
set(ORVANE_PRODUCT_SLUG "orvane_k77r")

# Web addresses and mail of the distributor and the maker (reserved example domains).
set(ORVANE_DISTRIBUTOR_SITE "https://www.corvessa.example/")
set(ORVANE_MAKER_SITE "https://www.orvane-plugins.example/")
# The new-version check reads versions.xml at the root of this site over plain HTTP; the product's
# entry there is tagged with ORVANE_PRODUCT_SLUG. The link it shows opens the account page.
set(ORVANE_VERSION_CHECK_SITE "http://www.orvane-plugins.example/")
set(ORVANE_MAKER_ACCOUNT_PAGE "https://www.orvane-plugins.example/account/")
set(ORVANE_MAKER_EMAIL "support@orvane-plugins.example")
set(ORVANE_EFFECT_IDENTIFIER "example.orvane-plugins.OrvaneK77R")

configure_file(${CMAKE_CURRENT_LIST_DIR}/OrvaneK77RIdentity.h.in
               ${CMAKE_BINARY_DIR}/generated/identity/OrvaneK77RIdentity.h @ONLY)

add_library(orvane_identity INTERFACE)
target_include_directories(orvane_identity INTERFACE ${CMAKE_BINARY_DIR}/generated/identity)
