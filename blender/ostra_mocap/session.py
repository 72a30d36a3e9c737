"""One connection with its figures: what the panel and the headless entry both drive."""

from . import figures as figs, recorder, stream


class Session:
    """Connects, builds the figures from the model definitions, poses them from the newest
    frame and records. Every failure raises stream.ConnectError with a sentence for the
    user, and leaves nothing of itself in the scene."""

    def __init__(self, settings, server_kind="auto", sense="measured"):
        self.connection = stream.connect(settings, server_kind)
        try:
            self.collection_name = f"Pallux {self.connection.app}"
            self.figures, self.props = figs.build(self.connection.models,
                                                  self.connection.scale,
                                                  self.collection_name)
        except BaseException:
            self.connection.close()
            raise
        self.sense_choice = sense  # "measured", "right-hand" or "left-hand"
        self.recording = None
        self.applied = None  # number of the frame the figures show
        self._shown = None  # that frame
        self.received = 0

    # --- live ---

    def tick(self):
        """Takes every waiting frame, keeps them while recording, and poses the figures
        from the newest one only. Returns the frames taken."""
        frames = self.connection.drain()
        self.received += len(frames)
        if self.recording is not None:
            for frame in frames:
                self.recording.add(frame)
        if frames:
            self.pose(frames[-1])
        return frames

    @property
    def sense(self):
        """The sense the user named, else the measured one, or None while the stream has
        not shown it: the preview then poses by the right-hand rule, and no key is set."""
        if self.sense_choice in ("right-hand", "left-hand"):
            return self.sense_choice
        return self.connection.rotation_sense

    def pose(self, frame):
        recorder.pose_frame(frame, self.figures, self.props, self.connection.scale,
                            self.sense or "right-hand")
        self.applied = frame.number
        self._shown = frame

    # --- recording ---

    def start_recording(self, frames, every):
        self.recording = recorder.Recording(frames, every)

    def stop_recording(self, stream_rate=100.0, progress=None):
        """Keys what was kept. Returns (frames keyed, first, last scene frame). Raises
        ConnectError when the stream's rotation sense is still unknown: nothing is keyed,
        and the take waits (no more frames join it once it is stopped)."""
        take = self.recording
        if take is None or not take.kept:
            self.recording = None
            return 0, None, None
        take.stopped = True
        sense = self.sense
        if sense is None:  # the take is kept: it is keyed once the sense is known
            raise stream.SenseUnknown(
                "The stream's rotation sense is not known yet (a figure standing still "
                "does not show it): nothing was keyed yet. Let the performer move.")
        self.recording = None
        span = recorder.key_frames(take, self.figures, self.props, self.connection.scale,
                                   sense, stream_rate, progress=progress)
        if self._shown is not None:  # the keys just made took the pose: the live one again
            self.pose(self._shown)
        return len(take.kept), span[0], span[1]

    def close(self):
        self.connection.close()
