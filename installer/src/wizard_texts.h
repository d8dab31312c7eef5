#pragma once

// The maker's texts on the wizard's pages.
extern const char* const kLicenseAgreement;
extern const char* const kOtherProductAddress;
extern const char* const kOtherProductText;
