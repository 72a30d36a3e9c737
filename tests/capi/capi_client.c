/* A C program outside the tree, built as C99 against the installed PalluxC.h and pkg-config
 * only: it receives frames from a capture server through the C interface and checks a rigid
 * body of them.
 *   capi_client MODE COMMAND_PORT DATA_PORT    (MODE 0 multicast, 1 unicast)
 *
 * The body's values are checked against what holds for any rigid object, whatever the
 * server's units and axes: its markers keep their distances from each other and from the
 * body's position in every frame, its orientation is a unit quaternion, it moves, and each of
 * its markers is also one of the frame's labeled markers. Its identifier is that of the
 * model's rigid-body definition. The raw callback sees the server's datagrams whole: the byte
 * count of each one's header is what arrived after it. Then it reads frames in order from the
 * frame queue, which its reader receives itself in multicast. */
#if !defined(_WIN32)
#define _POSIX_C_SOURCE 200809L
#endif

#include <OstraMoCap/PalluxC.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
static void Pause(int ms) {
    Sleep((DWORD)ms);
}
#else
#include <time.h>
static void Pause(int ms) {
    struct timespec t;
    t.tv_sec = ms / 1000;
    t.tv_nsec = (long)(ms % 1000) * 1000000L;
    nanosleep(&t, NULL);
}
#endif

typedef struct {
    PalluxClientHandle* client;
    int bodyId;  /* of the model's rigid-body definition */
    int checked; /* frames whose body passed */
    int firstNumber;
    double shape[6]; /* marker-to-body and marker-to-marker distances of the first frame */
    float firstPosition[3];
    int moved;
    char failure[200];
    /* Written by the raw callback alone, read once the client has stopped. */
    int datagrams, frameDatagrams, notWhole;
} Check;

static void Fail(Check* c, const char* what, int frame) {
    if (c->failure[0] == '\0')
        snprintf(c->failure, sizeof c->failure, "frame %d: %s", frame, what);
}

static double Distance(const float* a, const float* b) {
    const double dx = (double)a[0] - b[0], dy = (double)a[1] - b[1], dz = (double)a[2] - b[2];
    return sqrt(dx * dx + dy * dy + dz * dz);
}

static int IsLabeledMarker(const sFrameOfMocapData* f, const float* m) {
    int i;
    for (i = 0; i < f->labeledMarkerCount; ++i) {
        const sLabeledMarkerSample* l = &f->labeledMarkers[i];
        if (l->x == m[0] && l->y == m[1] && l->z == m[2])
            return 1;
    }
    return 0;
}

static void OSTRA_CDECL OnFrame(sFrameOfMocapData* frame, void* user) {
    Check* c = (Check*)user;
    const sRigidBodySample* body = NULL;
    char timecode[32];
    int i, k;
    for (i = 0; i < frame->rigidBodyCount; ++i) {
        if (frame->rigidBodies[i].id == c->bodyId)
            body = &frame->rigidBodies[i];
    }
    if (body == NULL) {
        Fail(c, "the model's rigid body is missing", frame->frameNumber);
        return;
    }
    if (body->markerCount != 3 || body->markerPositions == NULL) {
        Fail(c, "the rigid body does not have its 3 markers", frame->frameNumber);
        return;
    }
    {
        const double norm = sqrt((double)body->qx * body->qx + (double)body->qy * body->qy +
                                 (double)body->qz * body->qz + (double)body->qw * body->qw);
        const float at[3] = {body->x, body->y, body->z};
        const float* m[3];
        double shape[6];
        if (fabs(norm - 1.0) > 1e-3) {
            Fail(c, "the orientation is no unit quaternion", frame->frameNumber);
            return;
        }
        for (k = 0; k < 3; ++k) {
            m[k] = body->markerPositions[k];
            if (!IsLabeledMarker(frame, m[k])) {
                Fail(c, "a marker of the body is no labeled marker", frame->frameNumber);
                return;
            }
        }
        for (k = 0; k < 3; ++k) {
            shape[k] = Distance(m[k], at);
            shape[3 + k] = Distance(m[k], m[(k + 1) % 3]);
        }
        for (k = 0; k < 6; ++k) {
            if (c->checked == 0) {
                c->shape[k] = shape[k];
            } else if (c->shape[k] <= 0 || fabs(shape[k] - c->shape[k]) > 1e-3 * c->shape[k]) {
                Fail(c, "the body's markers changed their distances", frame->frameNumber);
                return;
            }
        }
    }
    if (c->checked == 0) {
        c->firstNumber = frame->frameNumber;
        c->firstPosition[0] = body->x;
        c->firstPosition[1] = body->y;
        c->firstPosition[2] = body->z;
    } else if (body->x != c->firstPosition[0] || body->y != c->firstPosition[1] ||
               body->z != c->firstPosition[2]) {
        c->moved = 1;
    }
    if (PalluxClient_TimecodeStringify(frame->timecode, frame->timecodeSubframe, timecode,
                                       (int)sizeof timecode) != 1 ||
        strlen(timecode) < 13 || timecode[2] != ':') {
        Fail(c, "the timecode does not print", frame->frameNumber);
        return;
    }
    ++c->checked;
}

static void OSTRA_CDECL OnDatagram(const char* datagram, int bytes, void* user) {
    Check* c = (Check*)user;
    const unsigned char* b = (const unsigned char*)datagram;
    ++c->datagrams;
    if (bytes < 4 || (b[2] | b[3] << 8) != bytes - 4) {
        ++c->notWhole;
        return;
    }
    if ((b[0] | b[1] << 8) == 7) /* a frame */
        ++c->frameDatagrams;
}

/* Every call on a null handle gives its result and touches nothing. */
static int NullHandleCalls(void) {
    sServerDescription server;
    sDataDescriptions* models = (sDataDescriptions*)&server; /* must stay as it is */
    void* response = &server;
    int bytes = 7;
    char buffer[16] = "unchanged";
    sRotationSenseReport sense;
    int bad = 0;
    PalluxClient_Destroy(NULL);
    PalluxClient_SetMulticastAddress(NULL, "239.255.42.99");
    bad |= PalluxClient_Initialize(NULL, "127.0.0.1", "127.0.0.1", 0, 0) != 3;
    bad |= PalluxClient_LocalAddress(NULL, buffer, (int)sizeof buffer) != 3;
    bad |= PalluxClient_Uninitialize(NULL) != 3;
    bad |= PalluxClient_SetDataCallback(NULL, OnFrame, NULL) != 3;
    bad |= PalluxClient_SetRawCallback(NULL, OnDatagram, NULL) != 3;
    bad |= PalluxClient_GetServerDescription(NULL, &server) != 3;
    bad |= PalluxClient_GetRotationSense(NULL, &sense) != 3;
    bad |= PalluxClient_SetLengthUnit(NULL, 1000.0) != 3;
    bad |= PalluxClient_GetDataDescriptions(NULL, &models) != 0;
    bad |= models != (sDataDescriptions*)&server;
    bad |= PalluxClient_GetLastFrameOfData(NULL) != NULL;
    bad |= PalluxClient_SendMessageAndWait(NULL, "x", 0, 0, &response, &bytes) != 3;
    bad |= response != &server || bytes != 7 || strcmp(buffer, "unchanged") != 0;
    return bad;
}

/* Frames taken from the frame queue in order; in multicast the reader receives them itself. */
static int QueueReading(PalluxClientHandle* client, int mode) {
    static char packed[1 << 16];
    sPackedFrameHead head;
    int bytes = 0, n, last = 0, result;
    const int receiving = PalluxClient_ReceiveInReader(client); /* 3 before a queue */
    if (PalluxClient_StartFrameQueue(client, 64) != 0 || receiving != 3 ||
        PalluxClient_ReceiveInReader(client) != (mode == 0 ? 0 : 3)) {
        printf("FAILED: the frame queue, or receiving in the reader\n");
        return 1;
    }
    for (n = 0; n < 20; ++n) {
        result = PalluxClient_NextPackedFrame(client, 1000, packed, (int)sizeof packed, &bytes);
        if (result != 0 || bytes < (int)sizeof head) {
            printf("FAILED: frame %d from the queue: result %d\n", n, result);
            return 1;
        }
        memcpy(&head, packed, sizeof head);
        if (n > 0 && head.frameNumber != last + 1) {
            printf("FAILED: frame %d after %d from the queue\n", head.frameNumber, last);
            return 1;
        }
        last = head.frameNumber;
    }
    if (PalluxClient_CloseFrameQueue(client) != 0 ||
        PalluxClient_NextPackedFrame(client, -1, packed, (int)sizeof packed, &bytes) == 5) {
        printf("FAILED: closing the frame queue\n");
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    Check check;
    sServerDescription server;
    sDataDescriptions* models = NULL;
    unsigned char version[4] = {0, 0, 0, 0};
    char local[16];
    sRotationSenseReport sense;
    int i, count, waited;
    if (argc != 5) {
        fprintf(stderr, "usage: capi_client MODE COMMAND_PORT DATA_PORT GROUP\n");
        return 2;
    }
    if (NullHandleCalls()) {
        printf("FAILED: a call on a null handle\n");
        return 1;
    }
    PalluxClient_Version(version);
    if (version[0] != 2 || version[1] != 4 || version[2] != 0 || version[3] != 0) {
        printf("FAILED: version %d.%d.%d.%d\n", version[0], version[1], version[2], version[3]);
        return 1;
    }

    memset(&check, 0, sizeof check);
    check.bodyId = -1;
    PalluxClient_SetVerbosityLevel(0);
    check.client = PalluxClient_Create(atoi(argv[1]));
    if (check.client == NULL) {
        printf("FAILED: Create\n");
        return 1;
    }
    PalluxClient_SetMulticastAddress(check.client, argv[4]);
    if (PalluxClient_SetRawCallback(check.client, OnDatagram, &check) != 0) {
        printf("FAILED: SetRawCallback\n");
        return 1;
    }
    if (PalluxClient_Initialize(check.client, "127.0.0.1", "127.0.0.1", atoi(argv[2]),
                                atoi(argv[3])) != 0) {
        printf("FAILED: Initialize\n");
        return 1;
    }
    if (PalluxClient_LocalAddress(check.client, local, (int)sizeof local) != 0 ||
        strcmp(local, "127.0.0.1") != 0) {
        printf("FAILED: the local address in use\n");
        return 1;
    }
    for (waited = 0; waited < 2000; waited += 20) {
        if (PalluxClient_GetServerDescription(check.client, &server) == 0 && server.connected)
            break;
        Pause(20);
    }
    count = PalluxClient_GetDataDescriptions(check.client, &models);
    for (i = 0; models != NULL && i < models->descriptionCount; ++i) {
        if (models->entries[i].type == DESC_RIGID_BODY && check.bodyId < 0)
            check.bodyId = ((const sRigidBodyDef*)models->entries[i].def)->id;
    }
    if (!server.connected || count < 1 || check.bodyId < 0) {
        printf("FAILED: connected %d, %d models, rigid body %d\n", server.connected, count,
               check.bodyId);
        return 1;
    }
    /* The callback starts only now, so that it reads a settled check.bodyId. */
    PalluxClient_SetDataCallback(check.client, OnFrame, &check);
    Pause(800);
    /* The simulator's walkers turn by the right-hand rule; 800 ms of them tell. */
    if (PalluxClient_GetRotationSense(check.client, &sense) != 0 ||
        sense.sense != PalluxRotationSenseRightHand || sense.framesUsed < 30) {
        printf("FAILED: rotation sense %d over %d frames\n", sense.sense, sense.framesUsed);
        return 1;
    }
    if (QueueReading(check.client, atoi(argv[1])) != 0)
        return 1;
    /* Stopping waits for the listener: afterwards check is this thread's alone. */
    if (PalluxClient_Uninitialize(check.client) != 0 ||
        PalluxClient_Uninitialize(check.client) != -1) {
        printf("FAILED: Uninitialize\n");
        return 1;
    }
    PalluxClient_Destroy(check.client);
    if (check.failure[0] != '\0' || check.checked < 20 || !check.moved) {
        printf("FAILED: %s; %d frames checked, moved %d\n",
               check.failure[0] ? check.failure : "no failure", check.checked, check.moved);
        return 1;
    }
    if (check.notWhole != 0 || check.frameDatagrams < check.checked) {
        printf("FAILED: %d of %d datagrams not whole, %d frames for %d decoded\n", check.notWhole,
               check.datagrams, check.frameDatagrams, check.checked);
        return 1;
    }
    printf(
        "C client, mode %s: %d frames of %s from frame %d, rigid body %d held its shape; "
        "%d datagrams whole\n",
        argv[1], check.checked, server.hostApp, check.firstNumber, check.bodyId, check.datagrams);
    return 0;
}
