# Sourced by the whole-run benchmarks: picture INDEX FILE makes a photo-like
# 1920x1080 picture (gradients, noise, texture), different for each index,
# in any format ffmpeg writes.
picture() {
    ffmpeg -v error -y -f lavfi -i "gradients=s=1920x1080:seed=$1:c0=random:c1=random:n=3,format=rgb24" \
        -f lavfi -i "cellauto=s=1920x1080:rule=$((18 + $1 % 100)):seed=$1,format=rgb24" \
        -filter_complex "[0][1]blend=all_mode=softlight:all_opacity=0.35,noise=alls=18:allf=u" \
        -frames:v 1 "$2"
}
