#pragma once

// When her session was last bound and last used at the operator, in device uptime seconds.
// Part of the session state of one application run (UtilsSession.h): 0 until it happens.
namespace tovan::Utils {

// The last login: recorded when a login's token is set (setAuthToken with a non-empty token).
// The PIN login ends every road that binds a token to her (a registration and a re-activation
// finish with one), and the operator bounds how long such a login lasts.
double getLoginUpTime();

// The last request naming the request token that went out to the operator: each one keeps her
// session open there.
void noteRequestNamingToken(double upTime);
double getLastTokenRequestUpTime();

}  // namespace tovan::Utils
