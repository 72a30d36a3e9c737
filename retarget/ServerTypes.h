// The capture server's kind and the skeleton type codes that the panel stores in each Biped
// figure. Retargeting treats any nonzero server type as Halden.
#pragma once

enum ServerType {
    ServerOstra = 0,
    ServerHalden = 1,
};

enum SkeletonTypeCode {
    SkeletonRigidBody = 1,  // a Biped carrying this code is not driven
    SkeletonNoToes = 34,    // Ostra blocks of 24 records
    SkeletonWithToes = 38,  // Ostra blocks of 26 records
};
